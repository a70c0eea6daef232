#include "CatalogueLock.h"

#include "DbError.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

// Whether some process holds the lock file open as its lock: Qt keeps a lock of the system's
// own (flock) on it for as long as the copy that made it runs, and the system drops it when
// that process ends in any way.
bool heldByARunningProcess(const QString& path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd); // drops the probe's own lock, if it got one
    return held;
#else
    Q_UNUSED(path);
    return true;
#endif
}

} // namespace

CatalogueLock::CatalogueLock(const QString& databasePath)
    : m_path(databasePath), m_lock(lockPath(databasePath))
{
    // Only a lock whose process is gone is stale; the age of a long session's lock says nothing.
    m_lock.setStaleLockTime(0);
}

CatalogueLock::~CatalogueLock() = default;

QString CatalogueLock::lockPath(const QString& databasePath)
{
    return databasePath + QStringLiteral(".lock");
}

void CatalogueLock::acquire()
{
    if (m_lock.isLocked())
        return;
    const bool leftOver = QFileInfo::exists(lockPath(m_path));
    if (m_lock.tryLock(0)) {
        m_unclean = leftOver;
        return;
    }
    if (m_lock.error() == QLockFile::LockFailedError && takeOverOwnerlessLock() && m_lock.tryLock(0)) {
        m_unclean = true;
        return;
    }
    switch (m_lock.error()) {
    case QLockFile::LockFailedError:
        throw DbError(QStringLiteral("Каталог %1 уже открыт другой копией программы. Закройте её и запустите "
                                     "программу снова.")
                          .arg(m_path));
    case QLockFile::PermissionError:
    case QLockFile::UnknownError:
        throw DbError(QStringLiteral("Нет права на запись в папку каталога %1 (или диск заполнен): программе нужно "
                                     "сохранять там изменения. Разрешите запись в эту папку или перенесите каталог.")
                          .arg(QFileInfo(m_path).absolutePath()));
    default:
        throw DbError(QStringLiteral("Не удалось занять каталог %1 для работы.").arg(m_path));
    }
}

bool CatalogueLock::takeOverOwnerlessLock()
{
    // A kill or a power cut between the lock file's creation and the writing of its owner leaves
    // it empty (a power cut commonly does: the name reaches the disk before the content). Qt keeps
    // such a file for ever, so the program would refuse every start as "already open". A copy
    // that is starting right now writes its owner within moments, so look three times over a tenth
    // of a second.
    const QString path = lockPath(m_path);
    for (int look = 0; look < 3; ++look) {
        qint64 pid = 0;
        QString host, application;
        if (m_lock.getLockInfo(&pid, &host, &application) || heldByARunningProcess(path))
            return false;
        if (look < 2)
            QThread::msleep(50);
    }
    return QFile::remove(path) || !QFileInfo::exists(path);
}
