#include "Connection.h"

#include "DbError.h"
#include "TextCollation.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <sqlite3.h>

namespace {

QString engineMessage(sqlite3* db, int rc)
{
    if (db)
        return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(rc));
}

} // namespace

Connection::~Connection()
{
    close();
}

QString Connection::databasePath() const
{
    static const QRegularExpression dbq(QStringLiteral("(?:^|;)\\s*DBQ=([^;]*)"),
                                        QRegularExpression::CaseInsensitiveOption);
    const auto match = dbq.match(m_connectionString);
    const QString named = match.hasMatch() ? match.captured(1) : QString();
    // A ";" in the folder's name cuts DBQ short; the default database then holds the whole path.
    if (named.isEmpty() || (!m_defaultDatabase.isEmpty() && m_defaultDatabase.startsWith(named)))
        return m_defaultDatabase;
    return named;
}

void Connection::open()
{
    if (isOpen())
        return;
    openFile(databasePath(), false);
}

void Connection::openOrCreate(const QString& path)
{
    close();
    openFile(path, true);
}

void Connection::openFile(const QString& path, bool create)
{
    if (path.isEmpty())
        throw DbError(QStringLiteral("Не указан файл базы данных."));
    if (!create && !QFileInfo(path).isFile())
        throw DbError(QStringLiteral("Файл базы данных не найден: %1").arg(path));

    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX;
    if (create)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = engineMessage(db, rc);
        sqlite3_close(db);
        throw DbError(QStringLiteral("Не удалось открыть базу данных %1: %2").arg(path, message));
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    registerTextCollation(db);

    // Reading the schema proves the file is a database; SQLite would otherwise
    // accept any file until the first statement.
    char* error = nullptr;
    rc = sqlite3_exec(db, "select count(*) from sqlite_master; pragma foreign_keys=off;", nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : engineMessage(db, rc);
        sqlite3_free(error);
        sqlite3_close(db);
        throw DbError(QStringLiteral("Не удалось открыть базу данных %1: %2").arg(path, message));
    }
    m_db = db;
}

void Connection::close()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

sqlite3* Connection::handle() const
{
    if (!m_db)
        throw DbError(QStringLiteral("Соединение с базой данных не открыто."));
    return m_db;
}

void Connection::exec(const QString& sql)
{
    char* error = nullptr;
    const int rc = sqlite3_exec(handle(), sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : engineMessage(m_db, rc);
        sqlite3_free(error);
        throw DbError(message);
    }
}

Transaction::Transaction(Connection& connection) : m_connection(connection)
{
    static quint64 counter = 0;
    m_name = QStringLiteral("kleima_tx_%1").arg(++counter);
    m_connection.exec(QStringLiteral("SAVEPOINT %1").arg(m_name));
}

Transaction::~Transaction()
{
    if (m_done || !m_connection.isOpen())
        return;
    // Undo everything since the savepoint; errors here have nowhere to go.
    sqlite3_exec(m_connection.handle(), QStringLiteral("ROLLBACK TO %1; RELEASE %1").arg(m_name).toUtf8().constData(),
                 nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    if (m_done)
        return;
    m_connection.exec(QStringLiteral("RELEASE %1").arg(m_name));
    m_done = true;
}
