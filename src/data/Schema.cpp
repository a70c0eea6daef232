#include "Schema.h"

#include "Connection.h"
#include "DbError.h"
#include "TextCollation.h"

#include <QFileInfo>
#include <QStringList>
#include <sqlite3.h>

namespace {

// Short texts are VARCHAR, memos TEXT, yes/no BOOLEAN (0/1), photographs BLOB;
// the data layer reads the declared type to tell memo and binary fields apart.
// The photograph is the last column of its row: a column stored after a large
// value can only be read by walking that value's overflow pages.
QString schemaSql()
{
    const QString t = QStringLiteral("VARCHAR(255) COLLATE %1").arg(QLatin1String(kTextCollation));
    const QString memo = QStringLiteral("TEXT COLLATE %1").arg(QLatin1String(kTextCollation));
    const QString key = QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    return QStringLiteral(R"(
CREATE TABLE sprStrana (idStrana %1, tStrana %2);
CREATE TABLE sprGubernia (idGubernia %1, tGubernia %2, lnkStrana INTEGER);
CREATE TABLE sprGorod (idGorod %1, tGorod %2, lnkGubernia INTEGER);
CREATE TABLE Zavod (idZavod %1, lnkStrana INTEGER, lnkGubernia INTEGER, lnkGorod INTEGER,
    tAddress %2, tLName %2, tFName %2, tMName %2, mComment %3, tCode %2, dtCreated DATETIME);
CREATE TABLE Kleima (idKleimo %1, lnkZavod INTEGER, tText %2, tCode %2, lnkItemsCol INTEGER, tPhoto BLOB);
CREATE TABLE ItemsCol (idItem %1, lnkKleimo INTEGER, tInCol BOOLEAN, tDubl BOOLEAN, tOwner %2, mComment %3,
    tSource %2);
CREATE INDEX ixGuberniaStrana ON sprGubernia (lnkStrana);
CREATE INDEX ixGorodGubernia ON sprGorod (lnkGubernia);
CREATE INDEX ixKleimaZavod ON Kleima (lnkZavod);
CREATE INDEX ixItemsColKleimo ON ItemsCol (lnkKleimo);
)")
        .arg(key, t, memo);
}

const QStringList kTables = {QStringLiteral("sprStrana"), QStringLiteral("sprGubernia"), QStringLiteral("sprGorod"),
                             QStringLiteral("Zavod"),     QStringLiteral("Kleima"),      QStringLiteral("ItemsCol")};

// The column names of a table, in lower case; empty when there is no such table.
QStringList columnsOf(sqlite3* db, const QString& table)
{
    QStringList names;
    sqlite3_stmt* stmt = nullptr;
    const QByteArray sql = QStringLiteral("pragma table_info(\"%1\")").arg(table).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1))).toLower();
    }
    sqlite3_finalize(stmt);
    return names;
}

} // namespace

void verifyCatalogueSchema(Connection& connection)
{
    // The expected columns come from the very schema a new catalogue gets.
    Connection model;
    model.openOrCreate(QStringLiteral(":memory:"));
    createCatalogueSchema(model);
    for (const QString& table : kTables) {
        const QStringList present = columnsOf(connection.handle(), table);
        if (present.isEmpty())
            throw DbError(QStringLiteral("В файле каталога нет таблицы «%1»: это не каталог клейм или файл повреждён.")
                              .arg(table));
        for (const QString& column : columnsOf(model.handle(), table)) {
            if (!present.contains(column))
                throw DbError(QStringLiteral("В таблице «%1» каталога нет поля «%2»: файл повреждён или создан другой "
                                             "программой.")
                                  .arg(table, column));
        }
    }
}

void createCatalogueSchema(Connection& connection)
{
    Transaction transaction(connection);
    connection.exec(schemaSql());
    transaction.commit();
}

void createEmptyCatalogue(const QString& path)
{
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("Файл уже существует: %1").arg(path));
    Connection connection;
    connection.openOrCreate(path);
    createCatalogueSchema(connection);
}
