/*
 * Converts an Access catalogue into an SQLite file. AccessReader supplies rows table by table;
 * writeCatalogue inserts them into a scratch file beside the target, checks the row counts,
 * carries the autonumber counters into sqlite_sequence and syncs the file. convertAccessCatalogue
 * renames the scratch file onto a new target. replaceAccessCatalogue first renames the old file to
 * a free kept name, then puts the new one at its path; finishInterruptedConversion completes that
 * second rename when it was missed. TemporaryFile removes the scratch file unless keep() is
 * called.
 */
#include "AccessImport.h"

#include "Connection.h"
#include "Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// A table to copy: its name, and its columns as one space-separated string for columnsOf.
struct TableLayout {
    const char* name;
    const char* columns; // the key first
};

// The six tables in an order where each is complete before the next starts.
const TableLayout kTables[] = {
    {"sprStrana", "idStrana tStrana"},
    {"sprGubernia", "idGubernia tGubernia lnkStrana"},
    {"sprGorod", "idGorod tGorod lnkGubernia"},
    {"Zavod", "idZavod lnkStrana lnkGubernia lnkGorod tAddress tLName tFName tMName mComment tCode dtCreated"},
    {"Kleima", "idKleimo lnkZavod tText tPhoto tCode lnkItemsCol"},
    {"ItemsCol", "idItem lnkKleimo tInCol tDubl tOwner mComment tSource"},
};

// For example, "idStrana tStrana" gives idStrana, then tStrana.
QStringList columnsOf(const TableLayout& table)
{
    return QString::fromLatin1(table.columns).split(QLatin1Char(' '));
}

// Owns one prepared statement and finalizes it in the destructor; copying is disabled so it is
// finalized only once.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql)
    {
        // A failed prepare throws, so no Statement exists for a statement that did not prepare.
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &m_stmt, nullptr) != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const QVariant& value)
    {
        int rc = SQLITE_OK;
        // A null variant becomes SQL NULL, except for byte arrays and strings: those fall through
        // and bind as empty values, so a null string is written as empty text.
        if (value.isNull() && value.typeId() != QMetaType::QByteArray && value.typeId() != QMetaType::QString)
            rc = sqlite3_bind_null(m_stmt, index);
        else if (value.typeId() == QMetaType::QByteArray) {
            // A zero-length value stays a value: sqlite3_bind_blob would make an empty one null.
            const QByteArray bytes = value.toByteArray();
            rc = bytes.isEmpty() ? sqlite3_bind_zeroblob(m_stmt, index, 0)
                                 : sqlite3_bind_blob64(m_stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                                       SQLITE_TRANSIENT);
        } else if (value.typeId() == QMetaType::QString) {
            const QByteArray text = value.toString().toUtf8();
            // An empty text gets the pointer "" because a null pointer would bind NULL.
            rc = sqlite3_bind_text64(m_stmt, index, text.isEmpty() ? "" : text.constData(), sqlite3_uint64(text.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
        } else if (value.typeId() == QMetaType::Double)
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
        else
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
        check(rc);
    }
    void run()
    {
        const int rc = sqlite3_step(m_stmt);
        // Reset straight after the step so the same statement can be rebound and run for the next
        // row.
        sqlite3_reset(m_stmt);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            check(rc);
    }
    qint64 scalar()
    {
        const int rc = sqlite3_step(m_stmt);
        // A step that returns no row yields 0.
        const qint64 value = rc == SQLITE_ROW ? sqlite3_column_int64(m_stmt, 0) : 0;
        sqlite3_reset(m_stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            check(rc);
        return value;
    }

private:
    void check(int rc)
    {
        // The message comes from the statement's own connection.
        if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_stmt))));
    }
    sqlite3_stmt* m_stmt = nullptr;
};

// Makes the written bytes (or a rename in a folder) survive a power cut.
void syncPath(const QString& path, bool folder)
{
    // Folders open read-only with O_DIRECTORY; files open read-write.
    const int fd = ::open(QFile::encodeName(path).constData(), folder ? O_RDONLY | O_DIRECTORY : O_RDWR);
    if (fd < 0) {
        if (folder)
            return; // some file systems refuse to open folders; the rename stands all the same
        throw DbError(QStringLiteral("Не удалось открыть %1 для записи на диск.").arg(path));
    }
    const int rc = ::fsync(fd);
    ::close(fd);
    // A failed fsync on a folder is ignored; on a file it throws.
    if (rc != 0 && !folder)
        throw DbError(QStringLiteral("Не удалось записать %1 на диск.").arg(path));
}

void removeWithJournal(const QString& path)
{
    QFile::remove(path);
    // Also removes the journal file that SQLite may leave beside the database.
    QFile::remove(path + QStringLiteral("-journal"));
}

// Removes the temporary file unless the conversion got it into place.
class TemporaryFile {
public:
    // Clears any leftovers at this path from an earlier run before anything is written.
    explicit TemporaryFile(QString path) : m_path(std::move(path)) { removeWithJournal(m_path); }
    ~TemporaryFile()
    {
        if (!m_kept)
            removeWithJournal(m_path);
    }
    const QString& path() const { return m_path; }
    void keep() { m_kept = true; }

private:
    QString m_path;
    bool m_kept = false;
};

QString temporaryPathFor(const QString& target)
{
    // The scratch file sits in the same folder as the target, so the final rename stays within one
    // folder.
    return target + QStringLiteral(".part");
}

// Checks that every table is there with every column before anything is written.
qint64 checkSource(AccessReader& reader)
{
    qint64 total = 0;
    for (const TableLayout& layout : kTables) {
        const QString name = QString::fromLatin1(layout.name);
        if (!reader.hasTable(name))
            throw ImportError(
                QStringLiteral("В файле %1 нет таблицы «%2»: это не каталог клейм.").arg(reader.path(), name));
        // Each table's column list is opened here, before anything is written; the declared counts
        // summed here give the progress total.
        reader.openTable(name, columnsOf(layout));
        total += reader.declaredRowCount();
    }
    return total;
}

ImportSummary writeCatalogue(AccessReader& reader, const QString& path, const ImportProgressFn& progress)
{
    const qint64 total = checkSource(reader);
    ImportSummary summary;
    summary.source = reader.path();

    Connection connection;
    connection.openOrCreate(path);
    createCatalogueSchema(connection);
    // The file is a scratch copy until it is checked and renamed: no journal,
    // and one sync of the whole file at the end.
    connection.exec(QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN"));
    sqlite3* db = connection.handle();

    ImportProgress state;
    state.tableCount = int(std::size(kTables));
    state.rowsTotal = total;
    for (const TableLayout& layout : kTables) {
        const QString name = QString::fromLatin1(layout.name);
        const QStringList columns = columnsOf(layout);
        reader.openTable(name, columns);
        // Placeholders run ?1 to ?n in column order; ItemsCol's seven columns get ?1 to ?7.
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?%1").arg(i + 1);
        const QString values = QStringLiteral("INTO %1 (%2) VALUES (%3)")
                                   .arg(name, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        // insert serves a key's first row; replace serves a later row of the same key that is more
        // current.
        Statement insert(db, QStringLiteral("INSERT ") + values);
        Statement replace(db, QStringLiteral("INSERT OR REPLACE ") + values);

        ImportedTable imported;
        imported.name = name;
        ++state.table;
        state.tableName = name;
        state.tableRows = reader.declaredRowCount();
        state.tableRowsDone = 0;
        if (progress)
            progress(state);

        // Rows come in the file's order, not by key; a key seen before is a
        // stale copy of a moved row or the current row after its stale copy.
        QHash<qint64, int> currencyByKey;
        qint64 maxKey = 0;
        AccessReader::Row row;
        while (reader.nextRow(row)) {
            const QVariant key = row.values.constFirst();
            // The key must be a non-null 64-bit integer; anything else aborts the whole
            // conversion.
            if (key.isNull() || key.typeId() != QMetaType::LongLong)
                throw ImportError(
                    QStringLiteral("Файл %1 повреждён: в таблице «%2» строка без ключа.").arg(reader.path(), name));
            const qint64 id = key.toLongLong();
            Statement* statement = &insert;
            const auto seen = currencyByKey.constFind(id);
            if (seen != currencyByKey.constEnd()) {
                if (!imported.duplicateKeys.contains(id))
                    imported.duplicateKeys.append(id);
                // Ties keep the first copy: currencies 5 then 5 keep the first row, while 5 then 7
                // replace it with the second.
                if (*seen >= row.currency)
                    continue; // the row kept is at least as current
                statement = &replace;
            }
            // Records the kept row's currency, so a third copy is compared against the row that
            // won.
            currencyByKey.insert(id, row.currency);
            maxKey = qMax(maxKey, id);
            for (int i = 0; i < row.values.size(); ++i)
                statement->bind(i + 1, row.values.at(i));
            statement->run();
            if (statement == &replace)
                continue; // counted with the copy it replaces
            ++state.tableRowsDone;
            ++state.rowsDone;
            if (progress)
                progress(state);
        }

        // Distinct keys are the rows kept, and both the declared count and SQLite's own count must
        // equal them. For example, 10 declared rows with one key seen twice give 9 keys, and the
        // import stops.
        imported.rows = currencyByKey.size();
        Statement count(db, QStringLiteral("SELECT count(*) FROM %1").arg(name));
        const qint64 written = count.scalar();
        if (imported.rows != reader.declaredRowCount() || written != imported.rows)
            throw ImportError(QStringLiteral("Файл %1 повреждён: в таблице «%2» прочитано строк: %3 из %4.")
                                  .arg(reader.path(), name)
                                  .arg(imported.rows)
                                  .arg(reader.declaredRowCount()));

        // New keys continue above the old file's counter, so a key deleted in
        // Access is never handed out again.
        const qint64 last = qMax(maxKey, reader.autoNumberLast());
        // max keeps any larger value already in seq.
        Statement update(db, QStringLiteral("UPDATE sqlite_sequence SET seq=max(seq,?2) WHERE name=?1"));
        update.bind(1, name);
        update.bind(2, last);
        update.run();
        // No row changed means this table has no sqlite_sequence entry yet, so one is added.
        if (sqlite3_changes(db) == 0) {
            Statement add(db, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?1, ?2)"));
            add.bind(1, name);
            add.bind(2, last);
            add.run();
        }
        summary.tables.append(imported);
    }
    // Commit and close before the one fsync of the whole file, since synchronous was off during
    // the writes.
    connection.exec(QStringLiteral("COMMIT"));
    connection.close();
    syncPath(path, false);
    return summary;
}

} // namespace

QString ImportProgress::text() const
{
    return QStringLiteral("Таблица %1 из %2 (%3): строк %4 из %5\nВсего строк: %6 из %7")
        .arg(table)
        .arg(tableCount)
        .arg(tableName)
        .arg(tableRowsDone)
        .arg(tableRows)
        .arg(rowsDone)
        .arg(rowsTotal);
}

qint64 ImportSummary::rows(const QString& table) const
{
    // A table missing from the summary counts as 0.
    for (const ImportedTable& t : tables)
        if (t.name == table)
            return t.rows;
    return 0;
}

QString ImportSummary::text() const
{
    QStringList lines;
    lines << QStringLiteral("Каталог в формате Access преобразован: %1.").arg(QDir::toNativeSeparators(target));
    lines << QStringLiteral("Заводов: %1, клейм: %2, записей коллекции: %3.")
                 .arg(rows(QStringLiteral("Zavod")))
                 .arg(rows(QStringLiteral("Kleima")))
                 .arg(rows(QStringLiteral("ItemsCol")));
    lines << QStringLiteral("Стран: %1, губерний: %2, городов: %3.")
                 .arg(rows(QStringLiteral("sprStrana")))
                 .arg(rows(QStringLiteral("sprGubernia")))
                 .arg(rows(QStringLiteral("sprGorod")));
    for (const ImportedTable& t : tables) {
        if (t.duplicateKeys.isEmpty())
            continue;
        QStringList keys;
        for (qint64 key : t.duplicateKeys)
            keys << QString::number(key);
        lines << QStringLiteral("В таблице «%1» строки с ключами %2 встретились дважды (устаревшая копия перемещённой "
                                "строки): оставлена одна, текущая.")
                     .arg(t.name, keys.join(QStringLiteral(", ")));
    }
    // keptAs stays empty for a plain conversion; only replaceAccessCatalogue sets it.
    if (keptAs.isEmpty())
        lines << QStringLiteral("Исходный файл не изменён: %1.").arg(QDir::toNativeSeparators(source));
    else
        lines << QStringLiteral("Старый файл сохранён как %1.").arg(QDir::toNativeSeparators(keptAs));
    return lines.join(QLatin1Char('\n'));
}

namespace {

// The series of names for the old file: kilnmarksdb.access.mdb, kilnmarksdb.access-2.mdb ...
QString keptAccessName(const QDir& folder, int n)
{
    return folder.filePath(n == 1 ? QString::fromLatin1(kKeptAccessFileName)
                                  : QStringLiteral("kilnmarksdb.access-%1.mdb").arg(n));
}

} // namespace

QString freeKeptAccessName(const QString& folder)
{
    // Takes the first number from 1 with no file: with names 1 and 3 present, it returns name 2.
    int n = 1;
    while (QFileInfo::exists(keptAccessName(QDir(folder), n)))
        ++n;
    return keptAccessName(QDir(folder), n);
}

ImportSummary convertAccessCatalogue(const QString& source, const QString& target, const ImportProgressFn& progress)
{
    // Refuses an existing target before reading anything.
    if (QFileInfo::exists(target))
        throw DbError(QStringLiteral("Файл уже существует: %1").arg(target));
    AccessReader reader(source);
    TemporaryFile temporary(temporaryPathFor(target));
    // A throw here leaves the target untouched, and TemporaryFile removes the scratch file.
    ImportSummary summary = writeCatalogue(reader, temporary.path(), progress);
    if (!QFile::rename(temporary.path(), target))
        throw DbError(QStringLiteral("Не удалось переименовать %1 в %2.").arg(temporary.path(), target));
    temporary.keep();
    // The folder is synced so the rename itself is on disk; the file was synced inside
    // writeCatalogue.
    syncPath(QFileInfo(target).absolutePath(), true);
    summary.target = target;
    return summary;
}

QString finishInterruptedConversion(const QString& path)
{
    // The old file is renamed only once the new one is complete and synced, so
    // a kept old file with nothing at path means the second rename was missed.
    // The kept names are taken in order: the last one there is the latest.
    const QString temporary = temporaryPathFor(path);
    const QDir folder = QFileInfo(path).absoluteDir();
    QString kept;
    // Walks n upward from 1 until a name is missing; kept ends as the last name that exists.
    for (int n = 1; QFileInfo::exists(keptAccessName(folder, n)); ++n)
        kept = keptAccessName(folder, n);
    // Acts only when a kept file exists, nothing is at path, and the scratch file is there without
    // an Access header; otherwise it returns an empty string.
    if (kept.isEmpty() || QFileInfo::exists(path) || !QFileInfo(temporary).isFile() || hasAccessHeader(temporary))
        return {};
    if (!QFile::rename(temporary, path))
        throw DbError(QStringLiteral("Не удалось переименовать %1 в %2.").arg(temporary, path));
    syncPath(folder.absolutePath(), true);
    // Returns the kept name so the caller knows which old file the conversion left behind.
    return kept;
}

ImportSummary replaceAccessCatalogue(const QString& path, const ImportProgressFn& progress)
{
    const QString folder = QFileInfo(path).absolutePath();
    ImportSummary summary;
    {
        AccessReader reader(path);
        TemporaryFile temporary(temporaryPathFor(path));
        summary = writeCatalogue(reader, temporary.path(), progress);
        // The old file first: until the new one is in place, the old one is
        // whole under one of its two names.
        const QString kept = freeKeptAccessName(folder);
        if (!QFile::rename(path, kept))
            throw DbError(QStringLiteral("Не удалось переименовать %1 в %2.").arg(path, kept));
        if (!QFile::rename(temporary.path(), path)) {
            // Puts the old file back at path before reporting the failure.
            QFile::rename(kept, path);
            throw DbError(QStringLiteral("Не удалось переименовать %1 в %2.").arg(temporary.path(), path));
        }
        temporary.keep();
        summary.keptAs = kept;
    }
    // The folder sync covers both renames at once.
    syncPath(folder, true);
    summary.target = path;
    return summary;
}
