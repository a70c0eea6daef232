/*
 * Copies the catalogue to its backup file with the SQLite online backup API. startIfDue() runs on
 * the caller's thread: it decides whether a copy is due, opens a read-only connection and begins a
 * read transaction that fixes the state to copy. It then hands that connection to a worker thread
 * running copy(). copy() writes a temporary file, rotates the backups only when the copy is whole,
 * and queues finish() back to the object's thread, which emits the signals. m_cancel and m_done
 * are atomics shared by both threads.
 */
#include "CatalogueBackup.h"

#include "EngineError.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace {

// One day in seconds: a backup younger than this is not redone.
constexpr qint64 kBackupEverySeconds = 24 * 60 * 60;
constexpr int kPagesPerStep = 1024; // 4 MB with the default page size: a cancel is noticed quickly

// The copy is written beside the backup under a ".tmp" name, so an unfinished copy never takes the
// backup's name.
QString temporaryPath(const QString& databasePath)
{
    return CatalogueBackup::backupPath(databasePath) + QStringLiteral(".tmp");
}

} // namespace

CatalogueBackup::CatalogueBackup(const QString& databasePath, QObject* parent) : QObject(parent), m_path(databasePath)
{
}

CatalogueBackup::~CatalogueBackup()
{
    // Setting the flag first makes the step loop stop and keeps copy() from queueing finish() to
    // an object being destroyed.
    m_cancel = true;
    if (m_worker.joinable())
        m_worker.join();
}

QString CatalogueBackup::backupPath(const QString& databasePath)
{
    return databasePath + QStringLiteral(".bak");
}

QString CatalogueBackup::previousBackupPath(const QString& databasePath)
{
    return backupPath(databasePath) + QStringLiteral(".1");
}

void CatalogueBackup::waitForFinished()
{
    if (m_worker.joinable())
        m_worker.join();
}

void CatalogueBackup::startIfDue()
{
    // At most one attempt per run, whether it copies, skips or fails.
    if (m_startedThisRun)
        return;
    m_startedThisRun = true;
    const QFileInfo last(backupPath(m_path));
    // Skipped only when the backup exists, is under a day old and is dated no more than a minute
    // ahead: 2 hours old skips, while 25 hours old or dated tomorrow copies.
    if (last.exists() && last.lastModified().secsTo(QDateTime::currentDateTime()) < kBackupEverySeconds &&
        last.lastModified() <= QDateTime::currentDateTime().addSecs(60))
        return;

    // The state to copy is fixed here, before the change that asked for the backup: a read
    // transaction on a connection of the backup's own. The write-ahead log lets the user's
    // changes go on beside it, and the copy sees none of them.
    sqlite3* source = nullptr;
    int rc = sqlite3_open_v2(m_path.toUtf8().constData(), &source, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(source, "begin; select count(*) from sqlite_master;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = engineFailure(source, rc);
        sqlite3_close(source);
        m_done = true;
        // Even on failure finish() is queued, not called, so the signals always arrive after
        // startIfDue() has returned.
        QMetaObject::invokeMethod(
            this, [this, message] { finish(false, message); }, Qt::QueuedConnection);
        return;
    }
    m_done = false;
    // The worker takes over source; copy() rolls it back and closes it.
    m_worker = std::thread([this, source] { copy(source); });
}

void CatalogueBackup::copy(sqlite3* source)
{
    const QString target = temporaryPath(m_path);
    // A temporary file left by an earlier run is removed first, so the backup writes into a fresh
    // file.
    QFile::remove(target);
    QString failure;
    sqlite3* destination = nullptr;
    int rc = sqlite3_open_v2(target.toUtf8().constData(), &destination,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(destination, "main", source, "main");
        if (!backup) {
            rc = sqlite3_extended_errcode(destination);
        } else {
            do {
                rc = sqlite3_backup_step(backup, kPagesPerStep);
            } while ((rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && !m_cancel);
            sqlite3_backup_finish(backup);
            if (rc == SQLITE_DONE)
                rc = SQLITE_OK;
            else if (rc == SQLITE_OK) // cancelled
                rc = SQLITE_INTERRUPT;
        }
        if (rc != SQLITE_OK)
            failure = engineFailure(destination, rc);
    } else {
        failure = engineFailure(destination, rc);
    }
    sqlite3_close(destination);
    // Ending the read transaction releases the snapshot only after the destination is closed.
    sqlite3_exec(source, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(source);

    // Only a whole copy replaces the backups: the newest moves to ".1", the copy takes its place.
    if (failure.isEmpty()) {
        const QString newest = backupPath(m_path);
        const QString previous = previousBackupPath(m_path);
        if (QFile::exists(newest)) {
            // ".1" is removed to make room for the rename; if the rename then fails, the temporary
            // file is removed and the newest backup keeps its name.
            QFile::remove(previous);
            if (!QFile::rename(newest, previous))
                failure = QStringLiteral("не удалось переименовать %1 в %2").arg(newest, previous);
        }
        if (failure.isEmpty() && !QFile::rename(target, newest))
            failure = QStringLiteral("не удалось переименовать %1 в %2").arg(target, newest);
    }
    if (!failure.isEmpty())
        QFile::remove(target);
    // m_done is set before the queued call, so isRunning() is false by the time finish() runs.
    m_done = true;
    if (m_cancel)
        return;
    QMetaObject::invokeMethod(
        this, [this, failure] { finish(failure.isEmpty(), failure); }, Qt::QueuedConnection);
}

void CatalogueBackup::finish(bool succeeded, const QString& message)
{
    // failed() comes only on failure, and before finished().
    if (!succeeded)
        emit failed(QStringLiteral("Не удалось сделать резервную копию каталога %1: %2. Изменения сохраняются как "
                                   "обычно.")
                        .arg(backupPath(m_path), message));
    emit finished(succeeded);
}
