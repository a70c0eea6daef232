#pragma once

#include <QHash>
#include <QString>
#include <QVector>

struct sqlite3;
struct sqlite3_stmt;

// Where a deferred binary value comes from: its table, its column and the
// result column that holds the key (rowid) of its source row.
struct DeferredBlob {
    QString table;
    QString column;
    int keyColumn = -1;
};

struct DeferredBlobPlan {
    QString sql;                     // the statement to run
    QHash<int, DeferredBlob> blobs;  // result column -> how to read it later
};

// Plans a snapshot that holds no photographs: the binary columns of the
// select list read NULL and the key of their source row is kept (a selected
// key, or a hidden rowid column appended at the end). probe is sql prepared;
// binary marks its binary columns. A statement that cannot be rewritten safely
// (an alias, distinct, several stars) comes back unchanged with no blobs.
DeferredBlobPlan planDeferredBlobs(sqlite3* db, sqlite3_stmt* probe, const QString& sql, const QVector<bool>& binary);
