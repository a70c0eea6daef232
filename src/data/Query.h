#pragma once

#include "DeferredBlobs.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

class Connection;
struct sqlite3;
struct sqlite3_stmt;

// A statement with named parameters and, once opened, a static snapshot of its
// rows with a current row. Keeps the behaviour the program relies on:
//  - the statement is a list of lines, sent joined by CR LF;
//  - changing the text recreates one unbound parameter per :NAME; closing
//    keeps the text and the bound values;
//  - opening an open query does nothing (it keeps its rows);
//  - fields are found by name without regard to case; reading a field of a
//    closed query is an error, of an empty snapshot gives null;
//  - long binary columns are not held in the snapshot: they are read when
//    asked for, through the key of their source row.
class Query : public QObject {
    Q_OBJECT
public:
    enum class FieldKind { Integer, Float, Text, Memo, Boolean, DateTime, Binary, Other };
    class ReadAhead;

    explicit Query(Connection& connection, const QString& initialSql = {}, QObject* parent = nullptr);
    ~Query() override;

    Connection& connection() const { return m_connection; }

    // Statement text.
    void clearSql();
    void addSql(const QString& line);
    void setSql(const QString& wholeText); // replaces the lines; the text is split at line breaks
    QStringList sqlLines() const { return m_lines; }
    QString sqlText() const; // each line followed by CR LF

    // Parameters of the current text, in order of first appearance.
    QStringList parameterNames() const;
    bool hasParameter(const QString& name) const;
    // Binds a value: null QVariant -> NULL, bool -> 0/1, integers, double,
    // QString -> text, QByteArray -> blob (an empty array is an empty blob, not NULL).
    // A name the statement lacks throws DbError.
    void setParameter(const QString& name, const QVariant& value);
    QVariant parameter(const QString& name) const;

    // Running.
    void open();     // a select; snapshot of its rows; current row the first
    void close();    // keeps text and bound values
    void execSql();  // a statement without rows
    bool isOpen() const { return m_open; }

    // Navigation.
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    void first();
    void next();
    void prior();
    void last();
    int recordCount() const;
    int currentRow() const { return m_row; } // -1 when there is no row
    void setCurrentRow(int row);             // clamps; used by bound views
    // Moves to the first row whose field equals value exactly; leaves the
    // current row unchanged and returns false when none does.
    bool locate(const QString& field, const QVariant& value);
    // Reorders the snapshot by one field: nulls first, numbers by value, texts
    // as the catalogue's collation orders them; rows that compare equal keep
    // their order. The current record stays current. Raises reordered().
    void sortRows(int column, bool descending);

    // Fields of the snapshot (hidden key columns are not fields).
    int fieldCount() const;
    QString fieldName(int column) const;
    int fieldIndex(const QString& name) const; // -1 when unknown
    FieldKind fieldKind(int column) const;
    bool isLongField(const QString& name) const; // memo or binary

    // Current row. Unknown field or closed query throws DbError; a query
    // without a current row gives null.
    QVariant value(const QString& field) const;
    QVariant valueAt(int row, int column) const;

    // Start-up reads its big lists while the windows are being built: each statement (no
    // parameters) runs on a worker thread, on a connection of its own to the file at path. The
    // first query of this process that opens the same text on that file takes the rows
    // ready-made, once; a write through any connection to the file drops them unread.
    // A list given with a cheap count of its rows (the statement's own count would cost as
    // much as the statement) opens as soon as its first screen of rows is read: the query
    // knows how many rows it has, and waits for the rest only when asked for a row, a search
    // or an order that needs it.
    struct ReadAheadList {
        QString statement;
        QString rowCount; // a statement giving the number of rows; empty: the rows wait for the whole list
    };
    static void prefetch(const QString& databasePath, const QVector<ReadAheadList>& lists);
    static void dropPrefetched(const QString& databasePath);
    // How many rows of the snapshot are in memory: less than recordCount() while the rest of a
    // list read ahead is still on its way.
    int rowsInMemory() const { return m_snapshot.rows; }

signals:
    void opened();
    void closed();
    void currentRowChanged(int row);
    // The snapshot's rows changed places (sortRows), or their number was put right (a list read
    // ahead whose count was wrong); the rows already read did not change.
    void reordered();

private:
    void markTextChanged();
    void syncParameters();
    int findParameter(const QString& name) const;
    sqlite3_stmt* prepare(const QString& sql) const;
    void bindAll(sqlite3_stmt* stmt) const;
    void throwIfClosed() const;
    QVariant readLazyBlob(int row, int column) const;
    sqlite3_stmt* blobReader(int column, const DeferredBlob& blob) const;
    void finalizeBlobReaders() const;
    void setRowInternal(int row, bool eof, bool bof);

    Connection& m_connection;
    QStringList m_lines;
    QString m_parsedText;
    bool m_textDirty = true;
    QStringList m_paramNames;
    QVector<QVariant> m_paramValues;
    QVector<bool> m_paramBound;

    bool m_open = false;
    bool m_eof = true;
    bool m_bof = true;
    int m_row = -1;
    QStringList m_fieldNames;              // visible fields
    QVector<FieldKind> m_fieldKinds;
    QHash<QString, int> m_fieldByName;     // lower-case and as-spelt name -> first index of that name
    // The snapshot, compact: per cell one kind byte and 8 bytes (an integer, a
    // double's bits, or where its UTF-8 text or bytes lie in `bytes`), row by row,
    // visible fields then hidden keys. Texts become QStrings only when read, so a
    // big list costs little more memory than its text.
    enum class CellKind : quint8 { Null, Integer, Boolean, Float, Text, Bytes };
    struct Snapshot {
        int columns = 0;
        int rows = 0;
        std::vector<CellKind> kinds;
        std::vector<qint64> values;
        std::vector<char> bytes;
        void clear() { *this = Snapshot(); }
        qint64 appendBytes(const char* data, qint64 size); // the packed place of the copy
        QByteArrayView bytesAt(qint64 packed) const;
    };
    QVariant cell(int row, int column) const;
    Snapshot m_snapshot;
    // The rest of the rows, while it is being read; any reading that needs it waits for it.
    std::unique_ptr<ReadAhead> m_readAhead;
    int m_rowsPromised = 0;           // recordCount() while m_readAhead is set
    quint64 m_readAheadGeneration = 0; // tells a late notice of an earlier list read ahead

public:
    // What an opened statement gives: its fields and its rows (for the prefetch's workers).
    struct Result {
        QStringList names;
        QVector<FieldKind> kinds;
        QHash<int, DeferredBlob> lazy;
        Snapshot rows;
    };

private:
    // Called after every row read; false stops the reading where it is.
    using RowObserver = std::function<bool(const Result&)>;
    static Result readResult(sqlite3* db, const QString& sql, const std::function<void(sqlite3_stmt*)>& bind,
                             const RowObserver& observer = {});
    static std::unique_ptr<ReadAhead> takePrefetched(const QString& databasePath, const QString& sql);
    void adopt(Result&& result);
    int knownRowCount() const;
    void completeRows();
    void completeRowsForReading() const { const_cast<Query*>(this)->completeRows(); }
    QHash<int, DeferredBlob> m_lazyBlobs;  // visible column -> how to read it
    // Prepared reads of the deferred columns, kept while the snapshot is open.
    mutable QHash<int, sqlite3_stmt*> m_blobReaders;
    mutable sqlite3* m_blobReaderDb = nullptr;
};

// A statement that returns no rows, run at once.
class Command {
public:
    explicit Command(Connection& connection) : m_connection(connection) {}
    void setCommandText(const QString& sql) { m_text = sql; }
    QString commandText() const { return m_text; }
    void execute();

private:
    Connection& m_connection;
    QString m_text;
};
