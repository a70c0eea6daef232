#pragma once

#include <QLockFile>
#include <QString>

// A lock file beside the catalogue ("kilnmarksdb.mdb.lock") for as long as the program has it
// open. It keeps a second copy of the program off the catalogue, and it tells whether the last
// run ended without closing the catalogue (a crash, a kill, a power cut): its lock is then
// still there, left by a process that no longer runs.
class CatalogueLock {
public:
    explicit CatalogueLock(const QString& databasePath);
    ~CatalogueLock();
    CatalogueLock(const CatalogueLock&) = delete;
    CatalogueLock& operator=(const CatalogueLock&) = delete;

    // Throws DbError when another running copy holds the catalogue or the folder
    // cannot be written.
    void acquire();
    bool lastRunEndedUncleanly() const { return m_unclean; }

    static QString lockPath(const QString& databasePath);

private:
    // A lock file that names no owner and that no running process holds is removed; true then.
    bool takeOverOwnerlessLock();

    QString m_path;
    QLockFile m_lock;
    bool m_unclean = false;
};
