#include "CatalogueLock.h"

#include "DbError.h"

#include <QFileInfo>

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
