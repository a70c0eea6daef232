/*
 * Turns an SQLite failure into text for the user: a Russian explanation for the primary codes a
 * user can act on, followed by the engine's own message in parentheses, or the engine's message
 * alone for any other code.
 */
#include "EngineError.h"

#include <sqlite3.h>

namespace {

QString explanation(int primaryCode)
{
    switch (primaryCode) {
    case SQLITE_FULL:
        return QStringLiteral("Недостаточно места на диске: изменение не сохранено.");
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return QStringLiteral("Нет права на запись в файл каталога или в его папку: изменение не сохранено.");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("Каталог занят другой программой: изменение не сохранено. Повторите позже.");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("Файл каталога повреждён или не является каталогом.");
    case SQLITE_IOERR:
        return QStringLiteral("Ошибка чтения или записи файла каталога: изменение не сохранено.");
    case SQLITE_CANTOPEN:
        return QStringLiteral("Не удалось открыть файл каталога.");
    default:
        return {};
    }
}

} // namespace

QString engineFailure(sqlite3* db, int resultCode)
{
    // With a handle, the connection's latest message is used; without one, the generic text for
    // the code.
    const QString engine = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(resultCode));
    // Masking with 0xff reduces an extended code to its primary one: SQLITE_IOERR_WRITE, 778,
    // becomes 10, which is SQLITE_IOERR.
    const QString told = explanation(resultCode & 0xff);
    return told.isEmpty() ? engine : told + QStringLiteral(" (") + engine + QLatin1Char(')');
}

QString engineFailure(sqlite3* db)
{
    // With no handle there is no recorded code, so SQLITE_ERROR is passed instead.
    return engineFailure(db, db ? sqlite3_extended_errcode(db) : SQLITE_ERROR);
}
