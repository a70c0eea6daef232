#pragma once

#include "AccessReader.h"

#include <QList>
#include <QString>
#include <functional>

// Where a conversion stands: the table being copied and the rows done.
struct ImportProgress {
    int table = 0; // 1-based
    int tableCount = 0;
    QString tableName;
    qint64 tableRowsDone = 0;
    qint64 tableRows = 0;
    qint64 rowsDone = 0;
    qint64 rowsTotal = 0;

    // "Таблица 5 из 6 (Kleima): строк 120 из 300" and the rows of all tables.
    QString text() const;
};
using ImportProgressFn = std::function<void(const ImportProgress&)>;

struct ImportedTable {
    QString name;
    qint64 rows = 0;
    // Keys that came twice (a stale copy of a moved row); one row kept for each.
    QList<qint64> duplicateKeys;
};

struct ImportSummary {
    QString source;
    QString target;
    QString keptAs; // where the old file was kept; empty when it stayed where it was
    QList<ImportedTable> tables;

    qint64 rows(const QString& table) const;
    // What the user is told afterwards, in Russian.
    QString text() const;
};

// Name the old file gets beside the new catalogue.
inline constexpr const char* kKeptAccessFileName = "kilnmarksdb.access.mdb";

// Converts the Access catalogue at source into a new catalogue file at target
// (which must not exist), with the program's own schema. The file is written
// under a temporary name and renamed to target only when complete and checked.
// Throws ImportError for a file that cannot be converted, DbError when the new
// file cannot be written; nothing is left behind either way.
ImportSummary convertAccessCatalogue(const QString& source, const QString& target,
                                     const ImportProgressFn& progress = {});

// The start-up conversion of the catalogue file at path, in place: the new
// catalogue is written under a temporary name; only when it is complete and
// checked is the old file renamed to kilnmarksdb.access.mdb (or the next free
// name) and the new one put at path, in that order. On failure nothing changed.
ImportSummary replaceAccessCatalogue(const QString& path, const ImportProgressFn& progress = {});

// Finishes a start-up conversion that stopped between its two renames (a
// crash, a power cut): the old file already kept under its new name, the
// complete new catalogue still under its temporary name and nothing at path.
// Puts the new catalogue at path and returns where the old file was kept;
// an empty string when there is nothing to finish.
QString finishInterruptedConversion(const QString& path);

// The first free name of the kilnmarksdb.access.mdb, kilnmarksdb.access-2.mdb ... series in folder.
QString freeKeptAccessName(const QString& folder);
