/*
 * Tests SprLookup's three dictionary operations, GetSprId, GetSprName and AddSprValue, on the
 * ADOQuery of a Program started over a fresh TestCatalogue. init builds the catalogue for each
 * test function: countries, one province, two look-alike towns, a null-named country and a deleted
 * country. It then starts the Program on a ScriptedWindowSystem. Some tests compare the SQL text
 * and parameters left on ADOQuery. Others run plain SQL on the catalogue to check results. cleanup
 * fails the test if any error window appeared, then tears down the program before the objects it
 * was built on.
 */
#include "DataModule.h"
#include "DbError.h"
#include "Program.h"
#include "ScriptedWindowSystem.h"
#include "TestCatalogue.h"
#include "dictionaries/SprLookup.h"

#include <QTest>
#include <memory>

using Kind = ScriptedWindowSystem::Kind;

// The three place lookups on the program's own ADOQuery, checked against the
// statements they must send and, with plain SQL, against the catalogue.
class tst_SprLookup : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lookupStatements_data();
    void lookupStatements();
    void insertStatements_data();
    void insertStatements();
    void getSprId_data();
    void getSprId();
    void getSprName_data();
    void getSprName();
    void addLinksTheParentAndReturnsTheNewId();
    void addWithoutParentLeavesTheLinkNull();
    void addingAnExistingNameReturnsTheFirst();
    void leavesADOQueryOpenOnItsLookup();
    void failingInsertPassesTheEnginesError();

private:
    // Dereferences the context's MyData, so it is only usable between a successful startUp in init
    // and the reset in cleanup.
    TMyData& data() { return *m_program->context().MyData; }
    // A new SprLookup is made on each call over the same TMyData, so anything carried from one
    // call to the next lives in ADOQuery, not in the SprLookup object.
    SprLookup lookup() { return SprLookup(data()); }

    std::unique_ptr<TestCatalogue> m_catalogue;
    std::unique_ptr<ScriptedWindowSystem> m_ws;
    std::unique_ptr<Program> m_program;
    // Identifiers come from the engine in init rather than being fixed numbers. m_prussia keeps
    // the identifier of a row that init then deletes.
    qint64 m_russia = 0;
    qint64 m_prussia = 0;
    qint64 m_tverskaya = 0;
    qint64 m_yolkino = 0;
    qint64 m_unnamed = 0;
};

void tst_SprLookup::init()
{
    m_catalogue = std::make_unique<TestCatalogue>();
    QVERIFY(m_catalogue->isValid());
    // Written into the catalogue folder before the Program is constructed on that folder.
    m_catalogue->writeFile(QStringLiteral("conf.ini"), "[Kleima]\r\nUsername=tester\r\n");
    m_russia = m_catalogue->insert(QStringLiteral("insert into sprStrana (tStrana) values ('Россия')"));
    m_prussia = m_catalogue->insert(QStringLiteral("insert into sprStrana (tStrana) values ('Пруссия')"));
    // Stored with a blank on each side, for the getSprId rows showing that stored blanks must be
    // matched exactly.
    m_catalogue->insert(QStringLiteral("insert into sprStrana (tStrana) values (' Польша ')"));
    // A country with a null name; getSprName expects an empty, non-null string back for it.
    m_unnamed = m_catalogue->insert(QStringLiteral("insert into sprStrana (tStrana) values (null)"));
    m_tverskaya = m_catalogue->insert(QStringLiteral("insert into sprGubernia (tGubernia, lnkStrana) values (?, ?)"),
                                      {QStringLiteral("Тверская"), m_russia});
    m_yolkino = m_catalogue->insert(QStringLiteral("insert into sprGorod (tGorod, lnkGubernia) values (?, ?)"),
                                    {QStringLiteral("Ёлкино"), m_tverskaya});
    // Spelled with е instead of ё and with no province, so getSprId can show that е and ё are
    // different letters.
    m_catalogue->insert(QStringLiteral("insert into sprGorod (tGorod, lnkGubernia) values ('Елкино', null)"));
    // A deleted entry: its identifier is never given again.
    m_catalogue->exec(QStringLiteral("delete from sprStrana where idStrana = %1").arg(m_prussia));

    m_ws = std::make_unique<ScriptedWindowSystem>();
    m_program = std::make_unique<Program>(*m_ws, m_catalogue->folder());
    // A failed QVERIFY here aborts the test function before its body runs.
    QVERIFY(m_program->startUp());
}

void tst_SprLookup::cleanup()
{
    // Error texts raised during the test are checked before teardown. The m_ws guard covers an
    // init that failed before the window system was made.
    if (m_ws)
        QCOMPARE(m_ws->texts(Kind::Error), QStringList());
    // The Program goes first because it was built on the window system and the catalogue folder.
    m_program.reset();
    m_ws.reset();
    m_catalogue.reset();
}

void tst_SprLookup::lookupStatements_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("idStatement");
    QTest::addColumn<QString>("nameStatement");

    // Each expected statement begins with a blank, and the test appends "\r\n" before comparing,
    // so whitespace must match exactly.
    QTest::newRow("Strana") << QStringLiteral("Strana")
                            << QStringLiteral(" select idStrana from sprStrana where tStrana=:IDVALUE")
                            << QStringLiteral(" select tStrana from sprStrana where idStrana=:IDVALUE");
    QTest::newRow("Gubernia") << QStringLiteral("Gubernia")
                              << QStringLiteral(" select idGubernia from sprGubernia where tGubernia=:IDVALUE")
                              << QStringLiteral(" select tGubernia from sprGubernia where idGubernia=:IDVALUE");
    QTest::newRow("Gorod") << QStringLiteral("Gorod")
                           << QStringLiteral(" select idGorod from sprGorod where tGorod=:IDVALUE")
                           << QStringLiteral(" select tGorod from sprGorod where idGorod=:IDVALUE");
}

void tst_SprLookup::lookupStatements()
{
    QFETCH(QString, kind);
    QFETCH(QString, idStatement);
    QFETCH(QString, nameStatement);

    // Whatever ADOQuery held before is replaced, not added to.
    data().ADOQuery.setSql(QStringLiteral("select 1"));
    // "Тверь" is not in the fixture; only the statement and its bound parameter are checked, not
    // the result.
    lookup().GetSprId(kind, QStringLiteral("Тверь"));
    QCOMPARE(data().ADOQuery.sqlText(), idStatement + QStringLiteral("\r\n"));
    QCOMPARE(data().ADOQuery.parameter(QStringLiteral("IDVALUE")), QVariant(QStringLiteral("Тверь")));

    // The identifier must come back from the parameter as a qlonglong, not as text.
    lookup().GetSprName(kind, 42);
    QCOMPARE(data().ADOQuery.sqlText(), nameStatement + QStringLiteral("\r\n"));
    QCOMPARE(data().ADOQuery.parameter(QStringLiteral("IDVALUE")), QVariant(qlonglong(42)));
}

void tst_SprLookup::insertStatements_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("parentColumn");
    QTest::addColumn<QString>("parentValue");
    QTest::addColumn<QString>("statement");

    QTest::newRow("country") << QStringLiteral("Strana") << QString() << QString()
                             << QStringLiteral("insert into sprStrana (tStrana) VALUES (:IDVALUE)");
    QTest::newRow("province") << QStringLiteral("Gubernia") << QStringLiteral("lnkStrana") << QStringLiteral("12")
                              << QStringLiteral(
                                     "insert into sprGubernia (tGubernia,lnkStrana) VALUES (:IDVALUE,:IDPARENTVALUE)");
    QTest::newRow("city") << QStringLiteral("Gorod") << QStringLiteral("lnkGubernia") << QStringLiteral("7")
                          << QStringLiteral("insert into sprGorod (tGorod,lnkGubernia) VALUES (:IDVALUE,:IDPARENTVALUE)");
}

void tst_SprLookup::insertStatements()
{
    QFETCH(QString, kind);
    QFETCH(QString, parentColumn);
    QFETCH(QString, parentValue);
    QFETCH(QString, statement);

    // The insert is stopped inside the engine, so ADOQuery still holds it afterwards.
    m_catalogue->exec(QStringLiteral("create trigger stop before insert on spr%1 begin select raise(abort, "
                                     "'stopped'); end")
                          .arg(kind));
    QVERIFY_THROWS_EXCEPTION(DbError, lookup().AddSprValue(kind, QStringLiteral("Новое"), parentColumn, parentValue));
    QCOMPARE(data().ADOQuery.sqlText(), statement + QStringLiteral("\r\n"));
    QCOMPARE(data().ADOQuery.parameter(QStringLiteral("IDVALUE")), QVariant(QStringLiteral("Новое")));
    // The country row has no parent column, so only IDVALUE is bound for it.
    if (!parentColumn.isEmpty()) {
        // The parent's identifier travels as its digits, as text.
        QCOMPARE(data().ADOQuery.parameter(QStringLiteral("IDPARENTVALUE")), QVariant(parentValue));
    }
    // After the aborted insert, ADOQuery is left closed.
    QVERIFY(!data().ADOQuery.isOpen());
}

void tst_SprLookup::getSprId_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected"); // a name from the fixture, or empty for 0

    QTest::newRow("exact") << QStringLiteral("Strana") << QStringLiteral("Россия") << QStringLiteral("Россия");
    QTest::newRow("other letter case") << QStringLiteral("Strana") << QStringLiteral("рОССИЯ")
                                       << QStringLiteral("Россия");
    QTest::newRow("ё in the other case") << QStringLiteral("Gorod") << QStringLiteral("ёлкино")
                                         << QStringLiteral("Ёлкино");
    QTest::newRow("е is not ё") << QStringLiteral("Gorod") << QStringLiteral("елкино") << QStringLiteral("Елкино");
    // Trailing and leading blanks in the searched name are not trimmed away, so no row matches and
    // 0 is expected.
    QTest::newRow("trailing blank not trimmed") << QStringLiteral("Strana") << QStringLiteral("Россия ") << QString();
    QTest::newRow("leading blank not trimmed") << QStringLiteral("Strana") << QStringLiteral(" Россия") << QString();
    QTest::newRow("stored blanks must be given") << QStringLiteral("Strana") << QStringLiteral(" Польша ")
                                                 << QStringLiteral(" Польша ");
    QTest::newRow("stored blanks, name without them") << QStringLiteral("Strana") << QStringLiteral("Польша")
                                                      << QString();
    QTest::newRow("empty name, none stored") << QStringLiteral("Strana") << QString() << QString();
    // The row was deleted in init, so its name finds nothing and 0 is expected.
    QTest::newRow("deleted entry") << QStringLiteral("Strana") << QStringLiteral("Пруссия") << QString();
    QTest::newRow("another dictionary's name") << QStringLiteral("Gubernia") << QStringLiteral("Россия") << QString();
    QTest::newRow("province") << QStringLiteral("Gubernia") << QStringLiteral("тверская")
                              << QStringLiteral("Тверская");
}

void tst_SprLookup::getSprId()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, expected);

    // The expected identifier is read with binary collation, so the exact spelling picks the row.
    // For example, "Елкино" picks the е town, not Ёлкино. An empty expectation means 0.
    const qint64 id = expected.isEmpty()
                          ? 0
                          : m_catalogue
                                ->scalar(QStringLiteral("select id%1 from spr%1 where t%1 = ? collate binary").arg(kind),
                                         {expected})
                                .toLongLong();
    // Guards against a misspelled fixture name. Without it, a missing row would give 0 and the
    // comparison with a 0 result would pass silently.
    QVERIFY(!expected.isEmpty() ? id > 0 : true);
    QCOMPARE(lookup().GetSprId(kind, name), int(id));
}

void tst_SprLookup::getSprName_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("which"); // 0 Россия, 1 Пруссия (deleted), 2 Тверская, 3 Ёлкино, 4 unnamed, 5 zero, 6 none
    QTest::addColumn<QString>("expected");

    QTest::newRow("country") << QStringLiteral("Strana") << 0 << QStringLiteral("Россия");
    QTest::newRow("province") << QStringLiteral("Gubernia") << 2 << QStringLiteral("Тверская");
    QTest::newRow("city") << QStringLiteral("Gorod") << 3 << QStringLiteral("Ёлкино");
    QTest::newRow("deleted entry") << QStringLiteral("Strana") << 1 << QString();
    QTest::newRow("identifier 0") << QStringLiteral("Strana") << 5 << QString();
    QTest::newRow("never given") << QStringLiteral("Gorod") << 6 << QString();
    QTest::newRow("null name") << QStringLiteral("Strana") << 4 << QString();
}

void tst_SprLookup::getSprName()
{
    QFETCH(QString, kind);
    QFETCH(int, which);
    QFETCH(QString, expected);

    // Indexed by the "which" column: 5 gives identifier 0, and 6 gives 100000, the value used for
    // an identifier that was never given.
    const qint64 ids[] = {m_russia, m_prussia, m_tverskaya, m_yolkino, m_unnamed, 0, 100000};
    const QString name = lookup().GetSprName(kind, int(ids[which]));
    QCOMPARE(name, expected);
    // QCOMPARE treats null and empty QStrings as equal, so this separate check is what requires
    // the empty, non-null result.
    QVERIFY(!name.isNull());
}

void tst_SprLookup::addLinksTheParentAndReturnsTheNewId()
{
    // The parent identifier is passed as the text "12".
    const int id = lookup().AddSprValue(QStringLiteral("Gubernia"), QStringLiteral("Олонецкая"),
                                        QStringLiteral("lnkStrana"), QStringLiteral("12"));
    const QList<QVariantList> rows = m_catalogue->rows(
        QStringLiteral("select idGubernia, lnkStrana, typeof(lnkStrana) from sprGubernia where tGubernia = 'Олонецкая'"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][0].toInt(), id);
    QCOMPARE(rows[0][1], QVariant(qint64(12)));
    // typeof shows the link was stored as an integer even though it was bound as text.
    QCOMPARE(rows[0][2], QVariant(QStringLiteral("integer")));
    // The new row gets an identifier above the last province inserted in init.
    QVERIFY(id > m_tverskaya);
}

void tst_SprLookup::addWithoutParentLeavesTheLinkNull()
{
    // The name is passed with a leading blank, and there is no parent column or value.
    const int city = lookup().AddSprValue(QStringLiteral("Gorod"), QStringLiteral(" Кимры"), QString(), QString());
    const QList<QVariantList> rows =
        m_catalogue->rows(QStringLiteral("select tGorod, lnkGubernia from sprGorod where idGorod = ?"), {city});
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][0], QVariant(QStringLiteral(" Кимры"))); // stored as given, blank and all
    // With no parent column, the link column stays null.
    QVERIFY(rows[0][1].isNull());

    const int country = lookup().AddSprValue(QStringLiteral("Strana"), QStringLiteral("Литва"), QString(), QString());
    QCOMPARE(m_catalogue->scalar(QStringLiteral("select tStrana from sprStrana where idStrana = ?"), {country}),
             QVariant(QStringLiteral("Литва")));
}

void tst_SprLookup::addingAnExistingNameReturnsTheFirst()
{
    const qint64 before = m_catalogue->scalar(QStringLiteral("select count(*) from sprStrana")).toLongLong();
    // "РОССИЯ" differs from the stored "Россия" only in letter case. The insert still happens, but
    // the identifier returned is that of the earlier matching row, m_russia.
    const int id = lookup().AddSprValue(QStringLiteral("Strana"), QStringLiteral("РОССИЯ"), QString(), QString());
    QCOMPARE(id, int(m_russia));
    // The count grows by one, proving a second row was inserted rather than the existing one
    // reused.
    QCOMPARE(m_catalogue->scalar(QStringLiteral("select count(*) from sprStrana")).toLongLong(), before + 1);
    // Binary collation counts only the exact upper-case spelling, so this checks that exactly one
    // such row was added.
    QCOMPARE(m_catalogue->scalar(QStringLiteral("select count(*) from sprStrana where tStrana = 'РОССИЯ' collate "
                                                "binary"))
                 .toLongLong(),
             qint64(1));
}

void tst_SprLookup::leavesADOQueryOpenOnItsLookup()
{
    Query& q = data().ADOQuery;
    // After GetSprId, ADOQuery stays open on its result, and the column can be read by name.
    lookup().GetSprId(QStringLiteral("Strana"), QStringLiteral("Россия"));
    QVERIFY(q.isOpen());
    QCOMPARE(q.value(QStringLiteral("idStrana")).toLongLong(), m_russia);

    // After adding "Латвия", ADOQuery is open on the id lookup for that name, not on the insert.
    // So the new identifier is fetched through the GetSprId statement.
    lookup().AddSprValue(QStringLiteral("Strana"), QStringLiteral("Латвия"), QString(), QString());
    QVERIFY(q.isOpen());
    QCOMPARE(q.sqlText(), QStringLiteral(" select idStrana from sprStrana where tStrana=:IDVALUE\r\n"));
    QCOMPARE(q.parameter(QStringLiteral("IDVALUE")), QVariant(QStringLiteral("Латвия")));
}

void tst_SprLookup::failingInsertPassesTheEnginesError()
{
    // A parent column the table lacks: the engine's message reaches the caller.
    try {
        // sprGubernia has no lnkNothing column, so the engine rejects the insert statement.
        lookup().AddSprValue(QStringLiteral("Gubernia"), QStringLiteral("Х"), QStringLiteral("lnkNothing"),
                             QStringLiteral("1"));
        QFAIL("no error");
    } catch (const DbError& error) {
        // On failure, the full error text is printed alongside the check.
        QVERIFY2(error.message().contains(QStringLiteral("lnkNothing")), error.what());
    }
    // Only the fixture's Тверская remains, so the failed insert added no row.
    QCOMPARE(m_catalogue->scalar(QStringLiteral("select count(*) from sprGubernia")).toLongLong(), qint64(1));
}

QTEST_MAIN(tst_SprLookup)
#include "tst_sprlookup.moc"
