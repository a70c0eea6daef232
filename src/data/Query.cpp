#include "Query.h"

#include "Connection.h"
#include "DbError.h"
#include "DeferredBlobs.h"
#include "EngineError.h"
#include "JetTranslator.h"
#include "TextCollation.h"

#include <QDateTime>
#include <QDir>
#include <algorithm>
#include <bit>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <cstring>
#include <numeric>
#include <sqlite3.h>

namespace {

QString engineError(sqlite3* db)
{
    return engineFailure(db);
}

// One statement only: text after it would otherwise be dropped silently.
sqlite3_stmt* prepareSingle(sqlite3* db, const QString& sql)
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt, &tail) != SQLITE_OK) {
        const QString message = engineError(db);
        sqlite3_finalize(stmt);
        throw DbError(message);
    }
    if (tail && !QByteArray(tail).trimmed().isEmpty() && QByteArray(tail).trimmed() != ";") {
        sqlite3_finalize(stmt);
        throw DbError(QStringLiteral("Текст запроса содержит больше одной команды."));
    }
    return stmt;
}

// Finalizes a statement when the scope ends, whatever happens in between.
struct StatementGuard {
    sqlite3_stmt* stmt;
    ~StatementGuard() { sqlite3_finalize(stmt); }
};

// Makes a kept statement ready for its next use when the scope ends.
struct StatementReset {
    sqlite3_stmt* stmt;
    ~StatementReset()
    {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

Query::FieldKind kindOf(const char* declaredType)
{
    if (!declaredType)
        return Query::FieldKind::Other;
    const QByteArray t = QByteArray(declaredType).toUpper();
    if (t.startsWith("INT"))
        return Query::FieldKind::Integer;
    if (t.startsWith("BOOL") || t == "BIT" || t == "YESNO")
        return Query::FieldKind::Boolean;
    if (t.startsWith("DATE") || t.startsWith("TIME"))
        return Query::FieldKind::DateTime;
    if (t == "TEXT" || t == "MEMO" || t == "LONGTEXT" || t == "CLOB")
        return Query::FieldKind::Memo;
    if (t.contains("CHAR") || t.startsWith("STRING"))
        return Query::FieldKind::Text;
    if (t == "BLOB" || t.contains("BINARY") || t == "IMAGE" || t == "OLEOBJECT")
        return Query::FieldKind::Binary;
    if (t.startsWith("REAL") || t.startsWith("DOUBLE") || t.startsWith("FLOAT") || t.startsWith("NUMERIC"))
        return Query::FieldKind::Float;
    return Query::FieldKind::Other;
}

QString quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// Locate's exact match: numbers by value, everything else by its exact text.
bool valuesEqual(const QVariant& cell, const QVariant& value)
{
    if (cell.isNull() || value.isNull())
        return cell.isNull() && value.isNull();
    const int type = cell.typeId();
    if (type == QMetaType::LongLong || type == QMetaType::Double || type == QMetaType::Bool) {
        bool ok = false;
        const double v = value.toDouble(&ok);
        return ok && v == cell.toDouble();
    }
    return cell.toString() == value.toString();
}

bool isNumber(const QVariant& value)
{
    const int type = value.typeId();
    return type == QMetaType::LongLong || type == QMetaType::Double || type == QMetaType::Bool;
}

// The order of sortRows: null, then numbers, then texts.
int compareForSort(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return int(!a.isNull()) - int(!b.isNull());
    const bool numberA = isNumber(a);
    const bool numberB = isNumber(b);
    if (numberA && numberB) {
        if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong) {
            const qlonglong x = a.toLongLong();
            const qlonglong y = b.toLongLong();
            return int(x > y) - int(x < y);
        }
        const double x = a.toDouble();
        const double y = b.toDouble();
        return int(x > y) - int(x < y);
    }
    if (numberA != numberB)
        return numberA ? -1 : 1;
    return compareText(a.toString(), b.toString());
}

} // namespace

// Offset in the low 40 bits, length in the high 24; a longer value keeps its
// length in 8 bytes in front of it.
namespace {
constexpr int kLengthShift = 40;
constexpr qint64 kOffsetMask = (qint64(1) << kLengthShift) - 1;
constexpr qint64 kLongValue = (qint64(1) << 23) - 1;
} // namespace

qint64 Query::Snapshot::appendBytes(const char* data, qint64 size)
{
    qint64 length = size;
    if (size >= kLongValue) {
        const char* sizeBytes = reinterpret_cast<const char*>(&size);
        bytes.insert(bytes.end(), sizeBytes, sizeBytes + sizeof size);
        length = kLongValue;
    }
    const qint64 offset = qint64(bytes.size());
    if (data)
        bytes.insert(bytes.end(), data, data + size);
    return offset | (length << kLengthShift);
}

QByteArrayView Query::Snapshot::bytesAt(qint64 packed) const
{
    const qint64 offset = packed & kOffsetMask;
    qint64 length = packed >> kLengthShift;
    // Never a null pointer, so an empty value reads as empty, not null, as the engine gives it.
    const char* base = bytes.empty() ? "" : bytes.data();
    if (length == kLongValue)
        std::memcpy(&length, base + offset - qint64(sizeof length), sizeof length);
    return QByteArrayView(base + offset, length);
}

Query::Query(Connection& connection, const QString& initialSql, QObject* parent)
    : QObject(parent), m_connection(connection)
{
    if (!initialSql.isEmpty())
        setSql(initialSql);
}

Query::~Query()
{
    m_readAhead.reset();
    finalizeBlobReaders();
}

void Query::clearSql()
{
    m_lines.clear();
    markTextChanged();
}

void Query::addSql(const QString& line)
{
    m_lines.push_back(line);
    markTextChanged();
}

void Query::setSql(const QString& wholeText)
{
    QString text = wholeText;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_lines = text.split(QLatin1Char('\n'));
    if (m_lines.size() > 1 && m_lines.last().isEmpty())
        m_lines.removeLast();
    markTextChanged();
}

QString Query::sqlText() const
{
    QString text;
    for (const QString& line : m_lines)
        text += line + QLatin1String("\r\n");
    return text;
}

// A new statement makes the old rows meaningless: the query closes, as a
// dataset does when its text is changed.
void Query::markTextChanged()
{
    m_textDirty = true;
    close();
}

// Parameters are recreated, unbound, only when the text really changed, so
// closing and reopening (or rebuilding the same text) keeps bound values.
void Query::syncParameters()
{
    if (!m_textDirty)
        return;
    m_textDirty = false;
    const QString text = sqlText();
    if (text == m_parsedText)
        return;
    m_parsedText = text;
    m_paramNames = jetParameterNames(text);
    m_paramValues = QVector<QVariant>(m_paramNames.size());
    m_paramBound = QVector<bool>(m_paramNames.size(), false);
}

QStringList Query::parameterNames() const
{
    const_cast<Query*>(this)->syncParameters();
    return m_paramNames;
}

int Query::findParameter(const QString& name) const
{
    for (int i = 0; i < m_paramNames.size(); ++i)
        if (m_paramNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool Query::hasParameter(const QString& name) const
{
    const_cast<Query*>(this)->syncParameters();
    return findParameter(name) >= 0;
}

void Query::setParameter(const QString& name, const QVariant& value)
{
    syncParameters();
    const int index = findParameter(name);
    if (index < 0)
        throw DbError(QStringLiteral("Параметр '%1' не найден в запросе.").arg(name));
    m_paramValues[index] = value;
    m_paramBound[index] = true;
}

QVariant Query::parameter(const QString& name) const
{
    const_cast<Query*>(this)->syncParameters();
    const int index = findParameter(name);
    return index < 0 ? QVariant() : m_paramValues[index];
}

sqlite3_stmt* Query::prepare(const QString& sql) const
{
    sqlite3* db = m_connection.handle();
    sqlite3_stmt* stmt = prepareSingle(db, sql);
    if (!stmt)
        throw DbError(QStringLiteral("Пустой запрос."));
    return stmt;
}

void Query::bindAll(sqlite3_stmt* stmt) const
{
    const int count = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= count; ++i) {
        const char* rawName = sqlite3_bind_parameter_name(stmt, i);
        const QString name = rawName ? QString::fromUtf8(rawName + 1) : QString();
        const int index = findParameter(name);
        if (index < 0 || !m_paramBound[index])
            throw DbError(QStringLiteral("Не задано значение параметра '%1'.").arg(name));
        const QVariant& v = m_paramValues[index];
        int rc = SQLITE_OK;
        if (v.isNull() && v.typeId() != QMetaType::QByteArray && v.typeId() != QMetaType::QString) {
            rc = sqlite3_bind_null(stmt, i);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
                rc = sqlite3_bind_int(stmt, i, v.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Long:
                rc = sqlite3_bind_int64(stmt, i, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt, i, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = v.toByteArray();
                // An empty photograph is an empty value, not NULL.
                rc = bytes.isEmpty() ? sqlite3_bind_zeroblob(stmt, i, 0)
                                     : sqlite3_bind_blob64(stmt, i, bytes.constData(), sqlite3_uint64(bytes.size()),
                                                           SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDateTime:
                rc = sqlite3_bind_text(
                    stmt, i, v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8().constData(), -1,
                    SQLITE_TRANSIENT);
                break;
            default: {
                const QByteArray text = v.toString().toUtf8();
                rc = sqlite3_bind_text64(stmt, i, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            throw DbError(engineError(m_connection.handle()));
    }
}

Query::Result Query::readResult(sqlite3* db, const QString& sql, const std::function<void(sqlite3_stmt*)>& bind,
                                const RowObserver& observer)
{
    // First learn the result's columns, their types and where binary ones come from.
    Result result;
    QString runSql = sql;
    {
        StatementGuard probe{prepareSingle(db, sql)};
        if (!probe.stmt)
            throw DbError(QStringLiteral("Пустой запрос."));
        const int columns = sqlite3_column_count(probe.stmt);
        for (int c = 0; c < columns; ++c) {
            result.names.push_back(QString::fromUtf8(sqlite3_column_name(probe.stmt, c)));
            result.kinds.push_back(kindOf(sqlite3_column_decltype(probe.stmt, c)));
        }
        QVector<bool> binary;
        for (const FieldKind kind : result.kinds)
            binary.push_back(kind == FieldKind::Binary);
        const DeferredBlobPlan plan = planDeferredBlobs(db, probe.stmt, sql, binary);
        runSql = plan.sql;
        result.lazy = plan.blobs;
    }
    const QVector<FieldKind>& kinds = result.kinds;
    const QHash<int, DeferredBlob>& lazy = result.lazy;
    Snapshot& rows = result.rows;
    auto runStatement = [&](const QString& text) {
        rows.clear();
        StatementGuard run{prepareSingle(db, text)};
        if (!run.stmt)
            throw DbError(QStringLiteral("Пустой запрос."));
        if (bind)
            bind(run.stmt);
        const int total = sqlite3_column_count(run.stmt);
        rows.columns = total;
        // Per column once, not per cell: a 100,000-row list has two million cells.
        std::vector<FieldKind> kindOfColumn(size_t(total), FieldKind::Integer);
        std::vector<bool> deferred(size_t(total), false);
        for (int c = 0; c < total && c < kinds.size(); ++c) {
            kindOfColumn[size_t(c)] = kinds[c];
            deferred[size_t(c)] = lazy.contains(c);
        }
        rows.kinds.reserve(size_t(total) * 1024);
        rows.values.reserve(size_t(total) * 1024);
        for (;;) {
            const int rc = sqlite3_step(run.stmt);
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW)
                throw DbError(engineError(db));
            for (int c = 0; c < total; ++c) {
                const FieldKind kind = kindOfColumn[size_t(c)];
                CellKind cellKind = CellKind::Null;
                qint64 value = 0;
                if (!deferred[size_t(c)]) {
                    const int type = sqlite3_column_type(run.stmt, c);
                    switch (type) {
                    case SQLITE_NULL:
                        break;
                    case SQLITE_INTEGER:
                        value = sqlite3_column_int64(run.stmt, c);
                        cellKind = kind == FieldKind::Boolean ? CellKind::Boolean : CellKind::Integer;
                        break;
                    case SQLITE_FLOAT:
                        value = std::bit_cast<qint64>(sqlite3_column_double(run.stmt, c));
                        cellKind = CellKind::Float;
                        break;
                    default: {
                        const bool text = type == SQLITE_TEXT;
                        const void* data = text ? static_cast<const void*>(sqlite3_column_text(run.stmt, c))
                                                : sqlite3_column_blob(run.stmt, c);
                        const qint64 size = sqlite3_column_bytes(run.stmt, c);
                        cellKind = text ? CellKind::Text : CellKind::Bytes;
                        value = rows.appendBytes(static_cast<const char*>(data), size);
                        break;
                    }
                    }
                }
                rows.kinds.push_back(cellKind);
                rows.values.push_back(value);
            }
            ++rows.rows;
            if (observer && !observer(result))
                break;
        }
    };
    if (runSql != sql) {
        try {
            runStatement(runSql);
        } catch (const DbError&) {
            // The spelt-out list did not prepare (an alias, say): read everything.
            result.lazy.clear();
            runStatement(sql);
        }
    } else {
        runStatement(sql);
    }

    return result;
}

// A list read on a worker thread, on a connection of its own: first the count and the first
// screen of rows, then the rest. The count and the rows come from one read transaction.
class Query::ReadAhead {
public:
    static constexpr int kFirstScreenRows = 256;

    ReadAhead(const QString& databasePath, const QString& statement, const QString& rowCount)
        : m_path(databasePath), m_statement(statement), m_rowCount(rowCount)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~ReadAhead()
    {
        m_cancelled = true;
        m_thread.join();
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    const QString& path() const { return m_path; }
    const QString& statement() const { return m_statement; }

    // The first rows with the number of all of them (*promised), or the whole list when that
    // came first (*whole is then true); nothing when the reading failed.
    std::optional<Result> takeFirstRows(int* promised, bool* whole)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_firstRows || m_finished; });
        *whole = !m_firstRows;
        if (m_firstRows) {
            *promised = m_promised;
            return std::exchange(m_firstRows, std::nullopt);
        }
        return std::exchange(m_whole, std::nullopt);
    }

    // Once the whole list is read, fn runs on the receiver's thread (unless the receiver is gone).
    void whenFinished(QObject* receiver, std::function<void()> fn)
    {
        const std::lock_guard lock(m_mutex);
        if (m_finished) {
            QMetaObject::invokeMethod(receiver, std::move(fn), Qt::QueuedConnection);
            return;
        }
        m_receiver = receiver;
        m_whenFinished = std::move(fn);
    }

    std::optional<Result> takeWholeList()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_finished; });
        return std::exchange(m_whole, std::nullopt);
    }

private:
    void run()
    {
        std::optional<Result> whole;
        sqlite3* db = nullptr;
        // Never creates the file; a file the program cannot use is reported by its own opening.
        // The connection is this thread's alone.
        if (sqlite3_open_v2(m_path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 5000);
            registerTextCollation(db);
            // A cancel also stops a long step (the factory list sorts all its rows before the first).
            sqlite3_progress_handler(
                db, 1000, [](void* self) { return static_cast<ReadAhead*>(self)->m_cancelled ? 1 : 0; }, this);
            try {
                sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
                const int promised = m_rowCount.isEmpty() ? -1 : countRows(db);
                bool published = false;
                whole = readResult(db, m_statement, {}, [&](const Result& sofar) {
                    if (!published && promised >= 0 && sofar.rows.rows == kFirstScreenRows) {
                        published = true;
                        const std::lock_guard lock(m_mutex);
                        m_firstRows = sofar; // a copy: the reading goes on in sofar
                        m_promised = promised;
                        m_changed.notify_all();
                    }
                    return !m_cancelled;
                });
            } catch (...) {
                whole.reset();
            }
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        sqlite3_close(db);
        const std::lock_guard lock(m_mutex);
        if (!m_cancelled)
            m_whole = std::move(whole);
        m_finished = true;
        m_changed.notify_all();
        // The receiver outlives this thread: it joins it before it goes.
        if (m_receiver)
            QMetaObject::invokeMethod(m_receiver, std::move(m_whenFinished), Qt::QueuedConnection);
    }

    // -1 when the count cannot be had: the rows then wait for the whole list.
    int countRows(sqlite3* db) const
    {
        try {
            StatementGuard count{prepareSingle(db, m_rowCount)};
            if (!count.stmt || sqlite3_step(count.stmt) != SQLITE_ROW)
                return -1;
            return int(sqlite3_column_int64(count.stmt, 0));
        } catch (const DbError&) {
            return -1;
        }
    }

    const QString m_path;
    const QString m_statement;
    const QString m_rowCount;
    std::atomic<bool> m_cancelled{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Result> m_firstRows;
    int m_promised = -1;
    std::optional<Result> m_whole;
    bool m_finished = false;
    QObject* m_receiver = nullptr;
    std::function<void()> m_whenFinished;
    std::thread m_thread; // last: it starts once everything it uses is made
};

void Query::open()
{
    if (m_open)
        return;
    syncParameters();
    const QString sql = translateJetSql(sqlText());
    std::optional<Result> result;
    if (m_paramNames.isEmpty()) {
        if (std::unique_ptr<ReadAhead> ahead = takePrefetched(m_connection.databasePath(), sql)) {
            int promised = -1;
            bool whole = false;
            result = ahead->takeFirstRows(&promised, &whole);
            if (result && !whole) {
                if (promised > result->rows.rows) {
                    m_readAhead = std::move(ahead);
                    m_rowsPromised = promised;
                    // The rest is put in place as soon as it is read, not only when a reading needs it.
                    const quint64 generation = ++m_readAheadGeneration;
                    m_readAhead->whenFinished(this, [this, generation] {
                        if (generation == m_readAheadGeneration)
                            completeRows();
                    });
                } else {
                    // A count that leaves no rows to come cannot be trusted: the whole list decides.
                    result = ahead->takeWholeList();
                }
            }
        }
    }
    if (!result)
        result = readResult(m_connection.handle(), sql, [this](sqlite3_stmt* stmt) { bindAll(stmt); });
    adopt(std::move(*result));
    m_open = true;
    m_row = knownRowCount() == 0 ? -1 : 0;
    m_eof = knownRowCount() == 0;
    m_bof = true;
    emit opened();
    emit currentRowChanged(m_row);
}

void Query::adopt(Result&& result)
{
    m_fieldNames = result.names;
    m_fieldKinds = result.kinds;
    m_fieldByName.clear();
    for (int c = 0; c < m_fieldNames.size(); ++c) {
        const QString key = m_fieldNames[c].toLower();
        if (!m_fieldByName.contains(key))
            m_fieldByName.insert(key, c);
    }
    // The names as the result spells them, for lookups that need no case folding.
    for (int c = 0; c < m_fieldNames.size(); ++c) {
        if (!m_fieldByName.contains(m_fieldNames[c]))
            m_fieldByName.insert(m_fieldNames[c], m_fieldByName.value(m_fieldNames[c].toLower()));
    }
    m_snapshot = std::move(result.rows);
    m_lazyBlobs = result.lazy;
}

int Query::knownRowCount() const
{
    return m_readAhead ? m_rowsPromised : m_snapshot.rows;
}

// Waits for the rest of a list read ahead and puts it in place of its first rows.
void Query::completeRows()
{
    if (!m_readAhead)
        return;
    const std::unique_ptr<ReadAhead> ahead = std::move(m_readAhead);
    std::optional<Result> whole = ahead->takeWholeList();
    QString failure;
    if (!whole) {
        // A worker that failed halfway leaves the reading to this connection.
        try {
            whole = readResult(m_connection.handle(), ahead->statement(), {});
        } catch (const DbError& error) {
            failure = error.message();
        }
    }
    // Without the rest, the rows in memory are the list: it never shows rows it cannot give.
    if (whole)
        adopt(std::move(*whole));
    if (m_snapshot.rows == m_rowsPromised && failure.isEmpty())
        return;
    // The count told another number of rows than the list has (a catalogue whose keys are not
    // unique), or the rest could not be read: the views count again, and the failure is
    // reported, once the reading that came here (a paint, say) is over.
    const int previous = m_row;
    m_row = std::min(m_row, m_snapshot.rows - 1);
    m_eof = m_eof || m_snapshot.rows == 0;
    QMetaObject::invokeMethod(
        this,
        [this, previous, failure] {
            if (!m_open)
                return;
            emit reordered();
            if (m_row != previous)
                emit currentRowChanged(m_row);
            if (!failure.isEmpty())
                throw DbError(failure);
        },
        Qt::QueuedConnection);
}

namespace {

// Only the interface thread starts, takes and drops lists read ahead.
std::vector<std::unique_ptr<Query::ReadAhead>>& prefetched()
{
    static std::vector<std::unique_ptr<Query::ReadAhead>> lists;
    return lists;
}

} // namespace

void Query::prefetch(const QString& databasePath, const QVector<ReadAheadList>& lists)
{
    for (const ReadAheadList& list : lists)
        prefetched().push_back(std::make_unique<ReadAhead>(
            QDir::cleanPath(databasePath), translateJetSql(list.statement),
            list.rowCount.isEmpty() ? QString() : translateJetSql(list.rowCount)));
}

std::unique_ptr<Query::ReadAhead> Query::takePrefetched(const QString& databasePath, const QString& sql)
{
    auto& lists = prefetched();
    const auto it = std::find_if(lists.begin(), lists.end(), [&](const std::unique_ptr<ReadAhead>& list) {
        return list->path() == QDir::cleanPath(databasePath) && list->statement() == sql;
    });
    if (it == lists.end())
        return nullptr;
    std::unique_ptr<ReadAhead> taken = std::move(*it);
    lists.erase(it);
    return taken;
}

void Query::dropPrefetched(const QString& databasePath)
{
    auto& lists = prefetched();
    // Their rows may predate the write; a dropped worker stops at its next row.
    lists.erase(std::remove_if(lists.begin(), lists.end(),
                               [&](const std::unique_ptr<ReadAhead>& list) {
                                   return list->path() == QDir::cleanPath(databasePath);
                               }),
                lists.end());
}

void Query::close()
{
    if (!m_open)
        return;
    m_open = false;
    m_readAhead.reset();
    m_snapshot.clear();
    m_lazyBlobs.clear();
    finalizeBlobReaders();
    m_row = -1;
    m_eof = m_bof = true;
    emit closed();
}

void Query::execSql()
{
    syncParameters();
    const QString sql = translateJetSql(sqlText());
    StatementGuard run{prepare(sql)};
    bindAll(run.stmt);
    if (!sqlite3_stmt_readonly(run.stmt))
        m_connection.aboutToWrite();
    int rc;
    while ((rc = sqlite3_step(run.stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        throw DbError(engineError(m_connection.handle()));
}

void Query::setRowInternal(int row, bool eof, bool bof)
{
    m_eof = eof;
    m_bof = bof;
    if (row != m_row) {
        m_row = row;
        emit currentRowChanged(m_row);
    }
}

void Query::first()
{
    throwIfClosed();
    setRowInternal((knownRowCount() == 0) ? -1 : 0, (knownRowCount() == 0), true);
}

void Query::next()
{
    throwIfClosed();
    // Past the rows in memory, the count may not be the list's last word.
    if (m_row + 1 >= m_snapshot.rows)
        completeRows();
    if (m_row >= 0 && m_row + 1 < knownRowCount())
        setRowInternal(m_row + 1, false, false);
    else
        setRowInternal(m_row, true, (knownRowCount() == 0));
}

void Query::prior()
{
    throwIfClosed();
    if (m_row > 0)
        setRowInternal(m_row - 1, false, false);
    else
        setRowInternal(m_row, (knownRowCount() == 0), true);
}

void Query::last()
{
    throwIfClosed();
    completeRows();
    setRowInternal(knownRowCount() - 1, (knownRowCount() == 0), knownRowCount() <= 1);
}

int Query::recordCount() const
{
    return m_open ? knownRowCount() : 0;
}

void Query::setCurrentRow(int row)
{
    if (!m_open || (knownRowCount() == 0))
        return;
    if (row >= m_snapshot.rows)
        completeRows();
    if (knownRowCount() == 0)
        return;
    row = qBound(0, row, knownRowCount() - 1);
    setRowInternal(row, false, false);
}

bool Query::locate(const QString& field, const QVariant& value)
{
    throwIfClosed();
    const int column = fieldIndex(field);
    if (column < 0)
        throw DbError(QStringLiteral("Поле '%1' не найдено.").arg(field));
    completeRows();
    for (int r = 0; r < m_snapshot.rows; ++r) {
        if (valuesEqual(valueAt(r, column), value)) {
            setRowInternal(r, false, false);
            return true;
        }
    }
    return false;
}

void Query::sortRows(int column, bool descending)
{
    throwIfClosed();
    if (column < 0 || column >= m_fieldNames.size() || m_lazyBlobs.contains(column))
        return;
    completeRows();
    const int rowCount = m_snapshot.rows;
    QVector<QVariant> keys(rowCount);
    for (int r = 0; r < rowCount; ++r)
        keys[r] = cell(r, column);
    QVector<int> order(rowCount);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&keys, descending](int x, int y) {
        const int result = compareForSort(keys[x], keys[y]);
        return descending ? result > 0 : result < 0;
    });
    // Rows move whole; their texts stay where they are in the buffer.
    const size_t width = size_t(m_snapshot.columns);
    std::vector<CellKind> kinds(m_snapshot.kinds.size());
    std::vector<qint64> values(m_snapshot.values.size());
    int current = -1;
    for (int i = 0; i < order.size(); ++i) {
        const size_t from = size_t(order[i]) * width, to = size_t(i) * width;
        std::copy_n(m_snapshot.kinds.begin() + from, width, kinds.begin() + to);
        std::copy_n(m_snapshot.values.begin() + from, width, values.begin() + to);
        if (order[i] == m_row)
            current = i;
    }
    m_snapshot.kinds = std::move(kinds);
    m_snapshot.values = std::move(values);
    const int previous = m_row;
    m_row = current;
    emit reordered();
    if (m_row != previous)
        emit currentRowChanged(m_row);
}

int Query::fieldCount() const
{
    return int(m_fieldNames.size());
}

QString Query::fieldName(int column) const
{
    return m_fieldNames.value(column);
}

int Query::fieldIndex(const QString& name) const
{
    // Callers mostly spell a name as the result does: found without folding its case.
    const auto exact = m_fieldByName.constFind(name);
    return exact != m_fieldByName.constEnd() ? exact.value() : m_fieldByName.value(name.toLower(), -1);
}

Query::FieldKind Query::fieldKind(int column) const
{
    return m_fieldKinds.value(column, FieldKind::Other);
}

bool Query::isLongField(const QString& name) const
{
    const FieldKind kind = fieldKind(fieldIndex(name));
    return kind == FieldKind::Memo || kind == FieldKind::Binary;
}

void Query::throwIfClosed() const
{
    if (!m_open)
        throw DbError(QStringLiteral("Операция невозможна: набор данных закрыт."));
}

QVariant Query::value(const QString& field) const
{
    throwIfClosed();
    const int column = fieldIndex(field);
    if (column < 0)
        throw DbError(QStringLiteral("Поле '%1' не найдено.").arg(field));
    if (m_row < 0)
        return {};
    return valueAt(m_row, column);
}

QVariant Query::valueAt(int row, int column) const
{
    if (!m_open || row < 0 || column < 0 || column >= m_fieldNames.size())
        return {};
    if (row >= m_snapshot.rows)
        completeRowsForReading();
    if (row >= m_snapshot.rows)
        return {};
    const auto lazy = m_lazyBlobs.constFind(column);
    if (lazy == m_lazyBlobs.constEnd())
        return cell(row, column);
    return readLazyBlob(row, column);
}

QVariant Query::cell(int row, int column) const
{
    const size_t index = size_t(row) * size_t(m_snapshot.columns) + size_t(column);
    const qint64 value = m_snapshot.values[index];
    switch (m_snapshot.kinds[index]) {
    case CellKind::Null:
        return {};
    case CellKind::Integer:
        return QVariant(qlonglong(value));
    case CellKind::Boolean:
        return QVariant(value != 0);
    case CellKind::Float:
        return QVariant(std::bit_cast<double>(value));
    case CellKind::Text: {
        const QByteArrayView text = m_snapshot.bytesAt(value);
        return QVariant(QString::fromUtf8(text.data(), text.size()));
    }
    case CellKind::Bytes: {
        const QByteArrayView bytes = m_snapshot.bytesAt(value);
        return QVariant(QByteArray(bytes.data(), bytes.size()));
    }
    }
    return {};
}

QVariant Query::readLazyBlob(int row, int column) const
{
    const DeferredBlob& blob = m_lazyBlobs[column];
    const QVariant key = blob.keyColumn < m_snapshot.columns ? cell(row, blob.keyColumn) : QVariant();
    if (key.isNull())
        return {};
    // Straight into the array the caller gets: a 12-megapixel photograph would otherwise be
    // copied into the engine's buffer first. A null value, a number or a row gone since the
    // snapshot is left to the statement.
    {
        sqlite3* db = m_connection.handle();
        sqlite3_blob* handle = nullptr;
        if (sqlite3_blob_open(db, "main", blob.table.toUtf8().constData(), blob.column.toUtf8().constData(),
                              key.toLongLong(), 0, &handle) == SQLITE_OK) {
            const int size = sqlite3_blob_bytes(handle);
            QByteArray bytes(size, Qt::Uninitialized);
            const int rc = size > 0 ? sqlite3_blob_read(handle, bytes.data(), size, 0) : SQLITE_OK;
            sqlite3_blob_close(handle);
            if (rc == SQLITE_OK)
                return QVariant(size > 0 ? bytes : QByteArray(""));
        } else {
            sqlite3_blob_close(handle);
        }
    }
    sqlite3_stmt* read = blobReader(column, blob);
    // Reset at once after the read, so no read lock outlives it.
    const StatementReset done{read};
    sqlite3_bind_int64(read, 1, key.toLongLong());
    const int rc = sqlite3_step(read);
    if (rc == SQLITE_DONE)
        return {}; // the source row has gone since the snapshot
    if (rc != SQLITE_ROW)
        throw DbError(engineError(m_connection.handle()));
    if (sqlite3_column_type(read, 0) == SQLITE_NULL)
        return {};
    const void* data = sqlite3_column_blob(read, 0);
    const int size = sqlite3_column_bytes(read, 0);
    return QVariant(data ? QByteArray(static_cast<const char*>(data), size) : QByteArray(""));
}

// Reading the photographs of a long list one after another (a report) would
// otherwise spend much of its time preparing the same statement again.
sqlite3_stmt* Query::blobReader(int column, const DeferredBlob& blob) const
{
    sqlite3* db = m_connection.handle();
    if (m_blobReaderDb != db)
        finalizeBlobReaders();
    m_blobReaderDb = db;
    sqlite3_stmt*& read = m_blobReaders[column];
    if (!read)
        read = prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?").arg(quoted(blob.column), quoted(blob.table)));
    return read;
}

void Query::finalizeBlobReaders() const
{
    for (sqlite3_stmt* read : std::as_const(m_blobReaders))
        sqlite3_finalize(read);
    m_blobReaders.clear();
    m_blobReaderDb = nullptr;
}

void Command::execute()
{
    const QString sql = translateJetSql(m_text);
    sqlite3* db = m_connection.handle();
    sqlite3_stmt* stmt = prepareSingle(db, sql);
    StatementGuard guard{stmt};
    if (!stmt)
        return;
    // A command carries no parameters: a name in its text would run as null.
    if (sqlite3_bind_parameter_count(stmt) > 0)
        throw DbError(QStringLiteral("Команда содержит параметры, которым не заданы значения."));
    if (!sqlite3_stmt_readonly(stmt))
        m_connection.aboutToWrite();
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        throw DbError(engineError(db));
}
