/*
 * Gives tests a throwaway catalogue folder holding a settings file and, if asked, an empty
 * database. Every query helper opens its own handle on the database file, prepares, binds, steps
 * and closes again, so no connection stays open between calls and the program under test can keep
 * its own. Handle and Statement are scope-bound wrappers that turn any SQLite failure into a
 * DbError carrying the handle's error message.
 */
#include "TestCatalogue.h"

#include "DbError.h"
#include "Schema.h"
#include "TextCollation.h"

#include <QFile>
#include <sqlite3.h>

namespace {

// An open handle with the program's collation; closed when it leaves scope.
class Handle {
public:
    // Opened read-write without the create flag, so the file must already exist. The collation
    // lets test SQL sort and compare text as the program does, and the 5000 ms busy timeout waits
    // out locks held by the program's connection.
    explicit Handle(const QString& path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fail();
        registerTextCollation(m_db);
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~Handle() { sqlite3_close_v2(m_db); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    sqlite3* get() const { return m_db; }
    [[noreturn]] void fail() const { throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db))); }

private:
    sqlite3* m_db = nullptr;
};

class Statement {
public:
    // Values bind by position: values[0] goes to parameter 1, and so on.
    Statement(const Handle& db, const QString& sql, const QVariantList& values) : m_db(db)
    {
        if (sqlite3_prepare_v2(db.get(), sql.toUtf8().constData(), -1, &m_stmt, nullptr) != SQLITE_OK)
            db.fail();
        for (int i = 0; i < values.size(); ++i)
            bind(i + 1, values.at(i));
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // True while there is a row.
    bool step()
    {
        // SQLITE_DONE ends the loop; any other code than ROW or DONE throws.
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            m_db.fail();
        return false;
    }

    QVariantList row() const
    {
        QVariantList columns;
        for (int c = 0; c < sqlite3_column_count(m_stmt); ++c)
            columns.append(column(c));
        return columns;
    }

private:
    void bind(int index, const QVariant& value)
    {
        int rc = SQLITE_OK;
        // A null QVariant binds NULL whatever its type. Bool and all integer types go as int64,
        // QByteArray as a blob, anything else as UTF-8 text via toString(). SQLITE_TRANSIENT makes
        // SQLite copy the bytes, because the temporaries die at the end of the statement.
        switch (value.isNull() ? QMetaType::UnknownType : value.typeId()) {
        case QMetaType::UnknownType:
            rc = sqlite3_bind_null(m_stmt, index);
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        default:
            rc = sqlite3_bind_text(m_stmt, index, value.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
            break;
        }
        if (rc != SQLITE_OK)
            m_db.fail();
    }

    QVariant column(int c) const
    {
        // Follows each value's storage class, not the declared column type: integers come back as
        // qint64, and NULL as an invalid QVariant.
        switch (sqlite3_column_type(m_stmt, c)) {
        case SQLITE_INTEGER:
            return qint64(sqlite3_column_int64(m_stmt, c));
        case SQLITE_FLOAT:
            return sqlite3_column_double(m_stmt, c);
        case SQLITE_TEXT:
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, c)),
                                     sqlite3_column_bytes(m_stmt, c));
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, c)),
                              sqlite3_column_bytes(m_stmt, c));
        default:
            return QVariant();
        }
    }

    // Statement borrows the handle, so each helper declares it after the Handle; it is then
    // finalized before the handle closes.
    const Handle& m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace

QByteArray TestCatalogue::registeredSettings()
{
    // An INI text with CRLF line ends: the registered user name, main window geometry and column
    // widths per grid section.
    return QByteArray("[Kleima]\r\nUsername=") + kRegisteredUser +
           "\r\nMainX=562\r\nMainY=120\r\nMainH=1022\r\nMainW=772\r\nMainWS=0\r\n"
           "[KleimaTab]\r\nCol1=329\r\nCol2=114\r\nCol3=115\r\nCol4=102\r\n"
           "[ZavodTab]\r\nCol1=86\r\nCol2=105\r\nCol3=91\r\nCol4=67\r\n"
           "[StatTab1]\r\nCol1=329\r\nCol2=164\r\n"
           "[StatTab2]\r\nCol1=361\r\nCol2=115\r\n"
           "[SprTab1]\r\nCol1=309\r\n"
           "[SprTab2]\r\nCol1=351\r\n"
           "[SprTab3]\r\nCol1=311\r\n";
}

TestCatalogue::TestCatalogue(bool withDatabase)
{
    // When the temporary folder could not be made, neither file is written.
    if (!m_dir.isValid())
        return;
    if (withDatabase)
        createEmptyCatalogue(databasePath());
    writeFile(QStringLiteral("conf.ini"), registeredSettings());
}

QString TestCatalogue::databasePath() const
{
    return m_dir.filePath(QString::fromLatin1(kDatabaseFileName));
}

QString TestCatalogue::settingsPath() const
{
    return m_dir.filePath(QStringLiteral("conf.ini"));
}

QString TestCatalogue::writeFile(const QString& name, const QByteArray& bytes) const
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    // A short write is treated as a failed one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw DbError(QStringLiteral("Cannot write %1").arg(path));
    return path;
}

void TestCatalogue::exec(const QString& sql) const
{
    Handle db(databasePath());
    char* error = nullptr;
    // sqlite3_exec runs every semicolon-separated statement in sql in turn; the message is copied
    // before SQLite's buffer is freed.
    if (sqlite3_exec(db.get(), sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error);
        sqlite3_free(error);
        throw DbError(message);
    }
}

qint64 TestCatalogue::insert(const QString& sql, const QVariantList& values) const
{
    Handle db(databasePath());
    Statement statement(db, sql, values);
    // Steps to the end so the statement fully runs, even one that returns rows.
    while (statement.step()) {
    }
    // The handle is new, so this is 0 when the statement inserted nothing.
    return sqlite3_last_insert_rowid(db.get());
}

QList<QVariantList> TestCatalogue::rows(const QString& sql, const QVariantList& values) const
{
    Handle db(databasePath());
    Statement statement(db, sql, values);
    QList<QVariantList> result;
    while (statement.step())
        result.append(statement.row());
    return result;
}

QVariant TestCatalogue::scalar(const QString& sql, const QVariantList& values) const
{
    const QList<QVariantList> result = rows(sql, values);
    // No rows, or a row with no columns, give a null QVariant; otherwise the first column of the
    // first row.
    return result.isEmpty() || result.first().isEmpty() ? QVariant() : result.first().first();
}
