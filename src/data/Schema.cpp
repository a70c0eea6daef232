#include "Schema.h"

#include "Connection.h"
#include "DbError.h"
#include "TextCollation.h"

#include <QFileInfo>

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

} // namespace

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
