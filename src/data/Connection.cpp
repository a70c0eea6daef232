#include "Connection.h"
#include "Query.h"

#include "DbError.h"
#include "EngineError.h"
#include "TextCollation.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <sqlite3.h>

namespace {

QString engineMessage(sqlite3* db, int rc)
{
    return engineFailure(db, db ? sqlite3_extended_errcode(db) : rc);
}

// The first column of the first row a pragma returns.
QString pragmaValue(sqlite3* db, const char* sql)
{
    QString value;
    sqlite3_exec(
        db, sql,
        [](void* out, int columns, char** values, char**) {
            if (columns > 0 && values[0] && static_cast<QString*>(out)->isEmpty())
                *static_cast<QString*>(out) = QString::fromUtf8(values[0]);
            return 0;
        },
        &value, nullptr);
    return value;
}

} // namespace

Connection::~Connection()
{
    close();
}

QString Connection::databasePath() const
{
    if (m_db)
        return m_openedPath;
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
    if (!create && sqlite3_db_readonly(db, "main") == 1) {
        sqlite3_close(db);
        throw DbError(QStringLiteral("Файл каталога %1 доступен только для чтения: программа не сможет сохранять "
                                     "изменения. Разрешите запись в этот файл и запустите программу снова.")
                          .arg(path));
    }
    // A crash or power cut mid-write must never damage the catalogue: the write-ahead log keeps
    // the file whole at every moment, and a full sync makes a finished change survive a power cut.
    // The log also lets the automatic backup read a steady copy while the user goes on changing.
    if (pragmaValue(db, "pragma journal_mode=WAL").compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0 && !create) {
        const QString message = engineMessage(db, SQLITE_CANTOPEN);
        sqlite3_close(db);
        throw DbError(QStringLiteral("Не удалось открыть каталог %1 для записи (нужна запись в его папку): %2")
                          .arg(path, message));
    }
    sqlite3_exec(db, "pragma synchronous=FULL", nullptr, nullptr, nullptr);
    m_db = db;
    m_openedPath = path;
    m_written = false;
}

void Connection::aboutToWrite()
{
    // Rows read ahead at start-up would no longer be what the file holds.
    Query::dropPrefetched(databasePath());
    if (m_written)
        return;
    m_written = true;
    if (m_beforeFirstWrite) {
        try {
            m_beforeFirstWrite();
        } catch (...) {
            // The hook reports its own failures; the change goes on.
        }
    }
}

QString Connection::integrityCheck()
{
    QString result;
    sqlite3_exec(
        handle(), "pragma integrity_check(20)",
        [](void* out, int columns, char** values, char**) {
            auto* text = static_cast<QString*>(out);
            if (columns > 0 && values[0]) {
                if (!text->isEmpty())
                    *text += QLatin1String("; ");
                *text += QString::fromUtf8(values[0]);
            }
            return 0;
        },
        &result, nullptr);
    return result.isEmpty() ? QStringLiteral("нет ответа от проверки") : result;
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

MappedReading::MappedReading(Connection& connection) : m_connection(connection)
{
    // The engine maps no more than the file's size, and at most what it was built to allow.
    m_connection.exec(QStringLiteral("PRAGMA mmap_size=2147418112"));
}

MappedReading::~MappedReading()
{
    if (m_connection.isOpen())
        sqlite3_exec(m_connection.handle(), "PRAGMA mmap_size=0", nullptr, nullptr, nullptr);
}

Transaction::Transaction(Connection& connection) : m_connection(connection)
{
    m_connection.aboutToWrite();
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
