/*
 * Converts catalogues in the old Access format into SQLite files and checks the results against
 * expectations recorded from the same fixtures. Each test converts into a fresh temporary folder
 * and then reads the output through the small Database reader, with its own connection and the
 * program's text collation registered. Some tests patch bytes of a fixture before converting, to
 * build empty or missing text, stale moved-row copies or damaged files. Other tests check the
 * target-name rules and the conversion of Access day counts into date text.
 */
#include "AccessFixtures.h"
#include "AccessImport.h"
#include "Schema.h"
#include "TextCollation.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

// Converting catalogues of the old Access format, checked against what the
// fixtures' maker read from them.
class TestAccessImport : public QObject {
    Q_OBJECT

private slots:
    void convertsEveryValue_data();
    void convertsEveryValue();
    void countersContinueAboveTheOldCounter();
    void hasTheProgramsOwnSchemaAndCollation();
    void emptyTextStaysEmptyAndMissingStaysNull();
    void keepsTheCurrentCopyOfAMovedRow_data();
    void keepsTheCurrentCopyOfAMovedRow();
    void refusesDamagedFiles_data();
    void refusesDamagedFiles();
    void refusesAnExistingTarget();
    void nextFreeNameForTheOldFile();
    void dates_data();
    void dates();
};

namespace {

// Plain reads of a converted file, values as SQLite holds them.
class Database {
public:
    // Opens read-write without SQLITE_OPEN_CREATE, so the file must already exist; registering the
    // collation makes text comparisons in the queries follow the program's own rules.
    explicit Database(const QString& path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        registerTextCollation(m_db);
    }
    ~Database() { sqlite3_close(m_db); }

    // Runs one statement and gathers every result row, each value typed by what SQLite stores in
    // that cell rather than by the column's declared type; a statement that fails to prepare stops
    // the whole test run.
    QList<QVariantList> rows(const QString& sql) const
    {
        QList<QVariantList> result;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
            qFatal("%s: %s", qPrintable(sql), sqlite3_errmsg(m_db));
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QVariantList row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                // The storage type is read per cell, so one column can yield different QVariant
                // types on different rows.
                switch (sqlite3_column_type(stmt, i)) {
                case SQLITE_NULL:
                    row << QVariant();
                    break;
                case SQLITE_INTEGER:
                    row << QVariant(qint64(sqlite3_column_int64(stmt, i)));
                    break;
                // The blob pointer is taken before its byte count, the order SQLite requires for
                // the length to match the returned pointer.
                case SQLITE_BLOB:
                    row << QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, i)),
                                               sqlite3_column_bytes(stmt, i)));
                    break;
                // Any other storage type, text and also floating point, is read back as UTF-8 text
                // of the reported length, so a real value arrives as a QString.
                default:
                    row << QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                                      sqlite3_column_bytes(stmt, i)));
                }
            }
            result << row;
        }
        sqlite3_finalize(stmt);
        return result;
    }
    // First column of the first row, or a null QVariant when the query returns no rows.
    QVariant scalar(const QString& sql) const
    {
        const QList<QVariantList> r = rows(sql);
        return r.isEmpty() ? QVariant() : r.first().value(0);
    }
    // Inserts a row with every column at its default and returns its rowid, which lets a test see
    // which counter value the table hands out next.
    qint64 insertDefaultRow(const QString& table) const
    {
        const QString sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            qFatal("%s: %s", qPrintable(sql), sqlite3_errmsg(m_db));
        return sqlite3_last_insert_rowid(m_db);
    }

private:
    sqlite3* m_db = nullptr;
};

// Every test converts into the same fixed name inside its own temporary folder.
QString convertedPath(const QTemporaryDir& dir)
{
    return dir.filePath(QStringLiteral("new.mdb"));
}

// Fails the test outright when the file cannot be opened or is written short, and returns the full
// path for passing to the converter.
QString writeTo(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
    return file.fileName();
}

// Hidden files are listed too, so a leftover temporary file with a leading dot still shows up in
// the comparisons; names come sorted.
QStringList folderContent(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Renders a value for failure messages: blobs by their size only, null as the word null.
QString describe(const QVariant& v)
{
    if (v.isNull())
        return QStringLiteral("null");
    if (v.typeId() == QMetaType::QByteArray)
        return QStringLiteral("%1 bytes").arg(v.toByteArray().size());
    return v.toString();
}

} // namespace

// The same check runs once for each supported Access version's fixture.
void TestAccessImport::convertsEveryValue_data()
{
    QTest::addColumn<QString>("version");
    QTest::newRow("Access 2000") << QStringLiteral("2000");
    QTest::newRow("Access 2002-2003") << QStringLiteral("2003");
}

void TestAccessImport::convertsEveryValue()
{
    QFETCH(QString, version);
    QTemporaryDir dir;
    const QString source = accessFixturePath(QStringLiteral("catalogue-v%1.mdb").arg(version));
    const QByteArray sourceHash = sha256Hex(fileBytes(source));
    const QJsonObject tables = expectedTables(version);
    // Guards against a truncated expectation file, which would otherwise let the loop below check
    // fewer tables.
    QCOMPARE(tables.size(), 6);

    const ImportSummary summary = convertAccessCatalogue(source, convertedPath(dir));
    QCOMPARE(summary.target, convertedPath(dir));
    QVERIFY(summary.keptAs.isEmpty());
    QCOMPARE(folderContent(dir), QStringList{QStringLiteral("new.mdb")}); // nothing temporary left
    // The source's hash before and after conversion must match, so conversion never writes into
    // the old file.
    QCOMPARE(sha256Hex(fileBytes(source)), sourceHash);                   // the old file only read

    const Database db(convertedPath(dir));
    for (auto t = tables.begin(); t != tables.end(); ++t) {
        const QJsonObject table = t.value().toObject();
        const QString key = table.value(QStringLiteral("primary_key")).toString();
        QStringList columns;
        for (const QJsonValue c : table.value(QStringLiteral("columns")).toArray())
            columns << c.toObject().value(QStringLiteral("name")).toString();
        const QJsonArray expectedRows = table.value(QStringLiteral("rows")).toArray();
        const QList<QVariantList> rows =
            db.rows(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(columns.join(QLatin1Char(',')), t.key(), key));
        QCOMPARE(rows.size(), expectedRows.size());
        // The summary's own row count per table must agree with the expected count, not just the
        // rows read back.
        QCOMPARE(summary.rows(t.key()), qint64(table.value(QStringLiteral("row_count")).toInt()));

        for (qsizetype r = 0; r < rows.size(); ++r) {
            const QJsonObject expected = expectedRows.at(r).toObject();
            for (qsizetype c = 0; c < columns.size(); ++c) {
                const QJsonValue want = expected.value(columns.at(c));
                const QVariant got = rows.at(r).at(c);
                const QString where = QStringLiteral("%1 %2=%3 %4: got %5")
                                          .arg(t.key(), key)
                                          .arg(expected.value(key).toInt())
                                          .arg(columns.at(c), describe(got));
                // The JSON type of the expected value decides the check: true must come back as
                // the integer 1 and false as 0, JSON numbers as exact 64-bit integers, strings as
                // text, and any object describes a blob by its length and SHA-256.
                if (want.isNull()) {
                    QVERIFY2(got.isNull(), qPrintable(where));
                } else if (want.isBool()) {
                    QVERIFY2(got.typeId() == QMetaType::LongLong && got.toLongLong() == (want.toBool() ? 1 : 0),
                             qPrintable(where));
                } else if (want.isDouble()) {
                    QVERIFY2(got.typeId() == QMetaType::LongLong && got.toLongLong() == want.toInteger(),
                             qPrintable(where));
                } else if (want.isString()) {
                    QVERIFY2(got.typeId() == QMetaType::QString && got.toString() == want.toString(),
                             qPrintable(where));
                } else {
                    const QJsonObject blob = want.toObject();
                    QVERIFY2(got.typeId() == QMetaType::QByteArray, qPrintable(where));
                    const QByteArray bytes = got.toByteArray();
                    QVERIFY2(bytes.size() == blob.value(QStringLiteral("len")).toInteger(), qPrintable(where));
                    // The hash helper yields hex bytes, so the expected hex string is converted to
                    // Latin-1 before comparing.
                    QVERIFY2(sha256Hex(bytes) == blob.value(QStringLiteral("sha256")).toString().toLatin1(),
                             qPrintable(where));
                }
            }
        }
    }
}

void TestAccessImport::countersContinueAboveTheOldCounter()
{
    QTemporaryDir dir;
    convertAccessCatalogue(accessFixturePath(QStringLiteral("catalogue-v2000.mdb")), convertedPath(dir));
    const QJsonObject tables = expectedTables(QStringLiteral("2000"));
    const Database db(convertedPath(dir));
    for (auto t = tables.begin(); t != tables.end(); ++t) {
        const QJsonObject table = t.value().toObject();
        // The highest counter value the old file ever issued, for example 57, so the next insert
        // must return 58 even though row 57 no longer exists.
        const qint64 last = table.value(QStringLiteral("autonumber_last")).toInteger();
        // The fixtures' last keys were deleted: a new row must not reuse them.
        QVERIFY(table.value(QStringLiteral("deleted_keys")).toArray().contains(QJsonValue(last)));
        // The converted table has to keep counting above the old counter rather than above its
        // highest surviving key.
        QCOMPARE(db.insertDefaultRow(t.key()), last + 1);
    }
}

void TestAccessImport::hasTheProgramsOwnSchemaAndCollation()
{
    QTemporaryDir dir;
    convertAccessCatalogue(accessFixturePath(QStringLiteral("catalogue-v2003.mdb")), convertedPath(dir));
    const QString fresh = dir.filePath(QStringLiteral("fresh.mdb"));
    createEmptyCatalogue(fresh);
    const QString schema = QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name");
    // Comparing the full sqlite_master rows, SQL text included, catches any difference in tables,
    // indexes, column declarations or collations from a catalogue the program creates itself.
    QCOMPARE(Database(convertedPath(dir)).rows(schema), Database(fresh).rows(schema));

    // Texts compare as the program's own do: letter case aside, Ё its own letter.
    const Database db(convertedPath(dir));
    QCOMPARE(db.scalar(QStringLiteral("SELECT idZavod FROM Zavod WHERE tLName = 'БУРКОВ'")), QVariant(qint64(1)));
    QCOMPARE(db.scalar(QStringLiteral("SELECT idZavod FROM Zavod WHERE tAddress = 'Д. ЁГЛА, НА БЕРЕГУ Р. ЦНЫ'")),
             QVariant(qint64(3)));
    // The same address with Е in place of Ё, in mixed case, must match nothing: case is ignored,
    // but the two letters are not treated as equal.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM Zavod WHERE tAddress = 'д. Егла, на берегу р. Цны'")),
             QVariant(qint64(0)));
}

void TestAccessImport::emptyTextStaysEmptyAndMissingStaysNull()
{
    using namespace access_pages;
    QByteArray file = accessFixture(QStringLiteral("2000"));
    QVERIFY(looksAsExpected(file));
    // Row 1 "Россия": its text column ends where it starts (empty, present);
    // row 4 "Польша": its null flag for the text column cleared (missing).
    const int russia = rowStart(file, 0);
    // Before patching, the fixture must still hold the layout these offsets assume; otherwise the
    // patch would hit the wrong bytes.
    QCOMPARE(qFromLittleEndian<quint16>(file.constData() + russia + 18), quint16(18)); // end of data
    // Moving the end back to where the column's data starts leaves the text present but zero
    // characters long.
    qToLittleEndian<quint16>(6, file.data() + russia + 18);
    const int poland = rowStart(file, 3);
    QCOMPARE(quint8(file.at(poland + 24)), quint8(0x03)); // null flags of both columns: present
    // Clearing the text column's bit while keeping the other column's bit marks only the text as
    // missing.
    file[poland + 24] = 0x01;

    QTemporaryDir dir;
    convertAccessCatalogue(writeTo(dir, QStringLiteral("old.mdb"), file), convertedPath(dir));
    const QList<QVariantList> rows =
        Database(convertedPath(dir)).rows(QStringLiteral("SELECT idStrana, tStrana FROM sprStrana ORDER BY idStrana"));
    // Three rows: Россия with empty text, Финляндия unchanged, Польша with a null name.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).at(1).typeId(), QMetaType::QString);
    QCOMPARE(rows.at(0).at(1).toString(), QString());
    QCOMPARE(rows.at(1).at(1), QVariant(QStringLiteral("Финляндия")));
    QVERIFY(rows.at(2).at(1).isNull());
}

void TestAccessImport::keepsTheCurrentCopyOfAMovedRow_data()
{
    QTest::addColumn<bool>("currentReachedByPointer");
    QTest::addColumn<QString>("keptName");
    // A stale copy (flagged as reachable only through a pointer, which no
    // pointer leads to) beside the row at its own place.
    QTest::newRow("stale copy after the row in place") << false << QStringLiteral("Финляндия");
    // The row moved twice: its place points at the second copy; the first
    // copy, read earlier, is stale.
    QTest::newRow("stale copy before the moved row") << true << QStringLiteral("Германия");
}

void TestAccessImport::keepsTheCurrentCopyOfAMovedRow()
{
    QFETCH(bool, currentReachedByPointer);
    QFETCH(QString, keptName);
    using namespace access_pages;
    QByteArray file = accessFixture(QStringLiteral("2000"));
    QVERIFY(looksAsExpected(file));
    // Marks the slot as deleted-but-pointed-to and gives it key 2, so two copies of key 2 exist in
    // the page.
    setSlotFlags(file, 2, 0x8000); // deleted "Австро-Венгрия" as a stale copy of key 2
    setRowKey(file, 2, 2);
    if (currentReachedByPointer) {
        setSlotFlags(file, 4, 0x8000); // deleted "Германия" as the current copy of key 2
        setRowKey(file, 4, 2);
        // Sends row slot 1's place to slot 4, so the copy in slot 4 becomes the one the pointer
        // leads to.
        makePointer(file, 1, 4);
    }

    QTemporaryDir dir;
    const ImportSummary summary =
        convertAccessCatalogue(writeTo(dir, QStringLiteral("old.mdb"), file), convertedPath(dir));
    const QList<QVariantList> rows =
        Database(convertedPath(dir)).rows(QStringLiteral("SELECT idStrana, tStrana FROM sprStrana ORDER BY idStrana"));
    const QList<QVariantList> expected = {
        {qint64(1), QStringLiteral("Россия")}, {qint64(2), keptName}, {qint64(4), QStringLiteral("Польша")}};
    // Only one row per key survives, and for key 2 it is the copy reachable at the row's place,
    // whichever slot it sits in.
    QCOMPARE(rows, expected);
    QCOMPARE(summary.tables.first().name, QStringLiteral("sprStrana"));
    // The duplicate is still reported, both in the table summary and in the user-facing text.
    QCOMPARE(summary.tables.first().duplicateKeys, QList<qint64>{2});
    QVERIFY2(summary.text().contains(QStringLiteral("В таблице «sprStrana» строки с ключами 2 встретились дважды")),
             qPrintable(summary.text()));
}

void TestAccessImport::refusesDamagedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // Each damaged file becomes one data row, named after it and carrying the phrase its error
    // must contain.
    const QList<DamagedAccessFile> files = damagedAccessFiles();
    QCOMPARE(files.size(), 7);
    for (const DamagedAccessFile& f : files)
        QTest::newRow(qPrintable(f.name)) << f.bytes << f.reason;
}

void TestAccessImport::refusesDamagedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString old = writeTo(dir, QStringLiteral("old.mdb"), bytes);
    // Conversion must throw ImportError; finishing normally fails the test.
    try {
        convertAccessCatalogue(old, convertedPath(dir));
        QFAIL("converted a damaged file");
    } catch (const ImportError& error) {
        QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
        // The message has to name the offending file's path as well as the reason.
        QVERIFY2(error.message().contains(old), qPrintable(error.message()));
    }
    // Afterwards the folder holds only the old file, so a refused conversion leaves no partial
    // target behind, and the old bytes are untouched.
    QCOMPARE(folderContent(dir), QStringList{QStringLiteral("old.mdb")});
    QCOMPARE(fileBytes(old), bytes);
}

void TestAccessImport::refusesAnExistingTarget()
{
    QTemporaryDir dir;
    const QString target = writeTo(dir, QStringLiteral("new.mdb"), "kept");
    // An existing target is refused with DbError before anything is written into it.
    QVERIFY_THROWS_EXCEPTION(DbError,
                             convertAccessCatalogue(accessFixturePath(QStringLiteral("catalogue-v2000.mdb")), target));
    QCOMPARE(fileBytes(target), QByteArray("kept"));
}

void TestAccessImport::nextFreeNameForTheOldFile()
{
    QTemporaryDir dir;
    // With nothing in the folder, the plain name is free; once the plain name and the -2 name are
    // taken, the next one offered is -3.
    QCOMPARE(freeKeptAccessName(dir.path()), dir.filePath(QStringLiteral("kilnmarksdb.access.mdb")));
    writeTo(dir, QStringLiteral("kilnmarksdb.access.mdb"), "1");
    writeTo(dir, QStringLiteral("kilnmarksdb.access-2.mdb"), "2");
    QCOMPARE(freeKeptAccessName(dir.path()), dir.filePath(QStringLiteral("kilnmarksdb.access-3.mdb")));
}

void TestAccessImport::dates_data()
{
    QTest::addColumn<double>("days");
    QTest::addColumn<QString>("text");
    // The day fraction is rounded to the nearest second, so a value slightly below a whole second
    // still gives 07.
    QTest::newRow("a hair early rounds up") << 39521.82090972223 << QStringLiteral("2008-03-14 19:42:07");
    QTest::newRow("just before midnight rounds to the next day")
        << 39521.999995370374 << QStringLiteral("2008-03-15 00:00:00");
    // Day 0 is 1899-12-30, so half a day is noon of that date.
    QTest::newRow("day zero at noon") << 0.5 << QStringLiteral("1899-12-30 12:00:00");
    // For negative values the whole part picks the day and the fraction still counts forward as
    // time: -1.25 gives the day before day zero at 06:00.
    QTest::newRow("before day zero the fraction is still the time") << -1.25 << QStringLiteral("1899-12-29 06:00:00");
    QTest::newRow("before day zero, rounded to midnight") << -1.9999999 << QStringLiteral("1899-12-30 00:00:00");
    // A date outside four-digit years, and NaN below, both give an empty string.
    QTest::newRow("year 10000") << 2958466.0 << QString();
    QTest::newRow("not a number") << std::nan("") << QString();
}

void TestAccessImport::dates()
{
    QFETCH(double, days);
    QFETCH(QString, text);
    QCOMPARE(accessDateText(days), text);
}

// Runs the tests without creating a GUI application object.
QTEST_GUILESS_MAIN(TestAccessImport)
#include "tst_accessimport.moc"
