#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <thread>

struct sqlite3;

// The automatic backup: before the first change of a run, when the last backup is missing or a
// day old, the catalogue is copied to "kilnmarksdb.mdb.bak" beside it, and the backup before
// that is kept as "kilnmarksdb.mdb.bak.1". The copy goes through the engine's online backup, so
// it is one consistent state of the file: the state just before the change. The read that fixes
// that state is taken at once; the copying runs on a thread of its own, so the user never waits
// for it while changes go on. A copy that fails is reported once (failed()) and keeps the
// previous backups as they were.
class CatalogueBackup : public QObject {
    Q_OBJECT
public:
    explicit CatalogueBackup(const QString& databasePath, QObject* parent = nullptr);
    ~CatalogueBackup() override; // a copy still running is abandoned; its half-written file goes

    static QString backupPath(const QString& databasePath);
    static QString previousBackupPath(const QString& databasePath);

    // Starts the copy when it is due and has not run in this run yet; returns at once.
    void startIfDue();
    bool isRunning() const { return m_worker.joinable() && !m_done; }
    // Waits until a running copy has ended (tests, shutdown).
    void waitForFinished();

signals:
    void failed(const QString& message);
    void finished(bool succeeded);

private:
    void copy(sqlite3* source);
    void finish(bool succeeded, const QString& message);

    QString m_path;
    bool m_startedThisRun = false;
    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_done{false};
};
