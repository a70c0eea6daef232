#include "PhotoFileWriter.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Enough to keep the writing busy while the next photographs are read, little enough memory:
// a dozen ordinary photographs, or a few 12-megapixel ones.
constexpr size_t kMostFilesWaiting = 12;
constexpr qint64 kMostBytesWaiting = 16 * 1024 * 1024;

} // namespace

PhotoFileWriter::PhotoFileWriter()
{
    m_thread = std::thread([this] { run(); });
}

PhotoFileWriter::~PhotoFileWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
    }
    m_changed.notify_all();
    m_thread.join();
}

bool PhotoFileWriter::write(QByteArray fileName, QByteArray bytes)
{
    std::unique_lock lock(m_mutex);
    // One file always fits, however large.
    m_changed.wait(lock, [this] {
        return !m_failure.isEmpty() || m_queue.empty() ||
               (m_queue.size() < kMostFilesWaiting && m_queuedBytes < kMostBytesWaiting);
    });
    if (!m_failure.isEmpty())
        return false;
    m_queuedBytes += bytes.size();
    m_queue.push_back({std::move(fileName), std::move(bytes)});
    lock.unlock();
    m_changed.notify_all();
    return true;
}

bool PhotoFileWriter::finish()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_failure.isEmpty() || (m_queue.empty() && !m_writing); });
    return m_failure.isEmpty();
}

QString PhotoFileWriter::failure() const
{
    const std::lock_guard lock(m_mutex);
    return m_failure;
}

void PhotoFileWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_stopping)
            return;
        const File file = std::move(m_queue.front());
        m_queue.pop_front();
        m_queuedBytes -= file.bytes.size();
        m_writing = true;
        lock.unlock();
        m_changed.notify_all();
        const QString failure = writeFile(file);
        lock.lock();
        m_writing = false;
        if (!failure.isEmpty()) {
            m_failure = failure;
            m_queue.clear();
            m_queuedBytes = 0;
        }
        m_changed.notify_all();
        if (!m_failure.isEmpty()) {
            // Nothing more is written; the owner learns of it at its next call.
            m_changed.wait(lock, [this] { return m_stopping; });
            return;
        }
    }
}

// Plain system calls: tens of thousands of small files, each written whole at once, so a full
// disk shows at the write itself.
QString PhotoFileWriter::writeFile(const File& file)
{
    const int fd = ::open(file.name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    int error = fd < 0 ? errno : 0;
    for (qsizetype done = 0; error == 0 && done < file.bytes.size();) {
        const ssize_t n = ::write(fd, file.bytes.constData() + done, size_t(file.bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno != EINTR)
            error = errno;
    }
    if (fd >= 0 && ::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error == 0)
        return {};
    return QStringLiteral("Не удалось записать фотографию в файл «%1»: %2. Экспорт остановлен.")
        .arg(QFile::decodeName(file.name), qt_error_string(error));
}
