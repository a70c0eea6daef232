#pragma once

#include "DbError.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

// A file that cannot be converted: unreadable, damaged, or without what the
// catalogue needs. The message names what is wrong, in Russian.
class ImportError : public DbError {
public:
    using DbError::DbError;
};

// True when the file starts with the header of an Access (Jet or ACE) database,
// whatever its name.
bool hasAccessHeader(const QString& path);

// Reads the tables of an Access file row by row through libmdb. Values come as
// the file holds them: keys and links as integers, yes/no as 0/1, texts and
// memos as they are (an empty text stays "" and a missing one null, told apart
// by the row's null flags), dates as "YYYY-MM-DD HH:MM:SS" rounded to the
// nearest second, long binary values byte for byte. Whatever the file holds,
// reading it throws ImportError rather than crashing or growing without bound.
class AccessReader {
public:
    explicit AccessReader(const QString& path);
    ~AccessReader();
    AccessReader(const AccessReader&) = delete;
    AccessReader& operator=(const AccessReader&) = delete;

    QString path() const { return m_path; }
    bool hasTable(const QString& name) const;

    // Opens a table for reading the given columns, in that order; closes the
    // previous one. A missing column or one of a kind the catalogue cannot
    // hold throws ImportError.
    void openTable(const QString& name, const QStringList& columns);
    // The row count and the last AutoNumber value handed out, as the table's
    // definition records them.
    qint64 declaredRowCount() const;
    qint64 autoNumberLast() const;

    struct Row {
        QVariantList values;
        // How sure the row is its key's current value, for choosing between
        // two rows with one key: 2 when a moved row's pointer leads to it,
        // 1 for a row at its own place, 0 for a moved copy that no pointer
        // leads to any more (a stale leftover of a second move).
        int currency = 1;
    };
    // The next row, or false at the end of the table.
    bool nextRow(Row& row);

private:
    struct Table;
    QVariant readValue(int index, const void* field);
    QByteArray readLongBinary(int index, const void* field);
    void collectRowPointers();
    [[noreturn]] void damaged(const QString& what) const;

    QString m_path;
    struct MdbHandleDeleter {
        void operator()(void* handle) const;
    };
    std::unique_ptr<void, MdbHandleDeleter> m_mdb;
    std::unique_ptr<Table> m_table;
    QStringList m_tableNames;
    qint64 m_fileSize = 0;
    std::vector<char> m_chunk;
};

// "YYYY-MM-DD HH:MM:SS" of an Access date (days since 1899-12-30; before that
// day the fraction still counts forward from midnight), rounded to the nearest
// second. A value outside Access's own range (years 100 to 9999) gives a null string.
QString accessDateText(double dayCount);
