/*
 * Checks, with QtTest, the SQL that StampListSql produces for the stamp list from four filter
 * choices. Each test wraps a place lookup backed by the small in-memory kDictionary in a
 * StampListSql. It then either calls build and inspects the returned Statement, or calls appendTo
 * on the data module's ADOKleima query and reads back its lines, text and LNAME parameter.
 * Expected output is the fixed SELECT/FROM lines followed by the row's where lines. Tests that
 * compare whole text clear the query first, since appendTo adds to whatever statement is already
 * there.
 */
#include "DataModule.h"
#include "catalogue/StampListSql.h"

#include <QHash>
#include <QTest>

// The stamp list's statement, byte for byte, for each combination of the four filters.
class tst_StampListSql : public QObject {
    Q_OBJECT

private slots:
    // Each row gives four FilterChoice values in the order strana, gubernia, gorod, owner, and the
    // where lines expected after the fixed lines.
    void whereLines_data();
    void whereLines();
    void fixedLinesComeFirst();
    void appendsWithoutClearing();
    void ownerIsBoundAsTextOnlyWhenInForce_data();
    void ownerIsBoundAsTextOnlyWhenInForce();
    void looksUpOnlyChosenPlacesWithTheirExactText();
};

namespace {

// The statement begins with these lines whatever the filters. The trailing " where " means the
// condition lines after it may never be empty.
const QStringList kFixedLines = {
    QStringLiteral("SELECT Kleima.lnkZavod,Kleima.idKleimo,Kleima.tCode,Kleima.tText,Kleima.tPhoto,"),
    QStringLiteral("ItemsCol.lnkKleimo,ItemsCol.tDubl,ItemsCol.tSource,ItemsCol.tOwner,ItemsCol.tInCol,"
                   "ItemsCol.mComment,ItemsCol.idItem, "),
    QStringLiteral("Zavod.lnkStrana,Zavod.lnkGubernia,Zavod.lnkGorod,Zavod.tAddress,Zavod.tLName,Zavod.tFName,"
                   "Zavod.tMName,Zavod.idZavod "),
    QStringLiteral("FROM (ItemsCol left join Kleima on Kleima.idKleimo=ItemsCol.lnkKleimo) "),
    QStringLiteral("left join Zavod on Kleima.lnkZavod=Zavod.idZavod "),
    QStringLiteral(" where "),
};

// The dictionaries as the lookup sees them: kind + "/" + name -> identifier.
const QHash<QString, int> kDictionary = {
    {QStringLiteral("Strana/Россия"), 2},
    {QStringLiteral("Gubernia/Тверская"), 5},
    {QStringLiteral("Gorod/Клин"), 7},
    {QStringLiteral("Gorod/Тверь"), 123456},
};

// Returns a closure over kDictionary. When calls is given, each request is recorded as kind/name
// before it is answered, so a test can see which places were looked up and in what order.
StampListSql::PlaceLookup dictionaryLookup(QStringList* calls = nullptr)
{
    return [calls](const QString& kind, const QString& name) {
        if (calls)
            calls->append(kind + QLatin1Char('/') + name);
        // A name absent from the dictionary yields 0, which the builder treats as no identifier
        // and drops that condition, as in the rows choosing Пруссия.
        return kDictionary.value(kind + QLatin1Char('/') + name, 0);
    };
}

// Mirrors how the query joins its lines: every line, the last included, ends in CR LF, so "a","b"
// give "a\r\nb\r\n".
QString crlf(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

// Index 0 with text "Все" is the neutral choice that puts no condition in force.
FilterChoice all()
{
    return {0, QStringLiteral("Все")};
}

} // namespace

// Needed so FilterChoice can serve as a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(FilterChoice)

void tst_StampListSql::whereLines_data()
{
    QTest::addColumn<FilterChoice>("strana");
    QTest::addColumn<FilterChoice>("gubernia");
    QTest::addColumn<FilterChoice>("gorod");
    QTest::addColumn<FilterChoice>("owner");
    QTest::addColumn<QStringList>("where");

    // The list index is unrelated to the dictionary identifier: russia sits at index 3 yet yields
    // lnkStrana=2, so the number in the SQL must come from the lookup, not from the index.
    const FilterChoice russia{3, QStringLiteral("Россия")};
    const FilterChoice tver{5, QStringLiteral("Тверская")};
    const FilterChoice klin{2, QStringLiteral("Клин")};
    const FilterChoice owner{4, QStringLiteral("Гучков")};
    const FilterChoice gone{1, QStringLiteral("Пруссия")};

    // With no condition in force, " 0=0 " keeps the trailing " where " valid SQL.
    QTest::newRow("none") << all() << all() << all() << all() << QStringList{QStringLiteral(" 0=0 ")};
    QTest::newRow("province 5 only") << all() << tver << all() << all()
                                     << QStringList{QStringLiteral(" lnkGubernia=5")};
    // Conditions follow the strana, gubernia, gorod, owner order, with a separate " and " line
    // between neighbours and none before the first or after the last.
    QTest::newRow("country 2 and city 7") << russia << all() << klin << all()
                                          << QStringList{QStringLiteral(" lnkStrana=2"), QStringLiteral(" and "),
                                                         QStringLiteral(" lnkGorod=7")};
    QTest::newRow("all four") << russia << tver << klin << owner
                              << QStringList{QStringLiteral(" lnkStrana=2"),   QStringLiteral(" and "),
                                             QStringLiteral(" lnkGubernia=5"), QStringLiteral(" and "),
                                             QStringLiteral(" lnkGorod=7"),    QStringLiteral(" and "),
                                             QStringLiteral(" tLName= :LNAME ")};
    QTest::newRow("owner only") << all() << all() << all() << owner
                                << QStringList{QStringLiteral(" tLName= :LNAME ")};
    // A place whose lookup gives 0 is skipped without leaving a dangling " and ", so the gorod
    // line stands first.
    QTest::newRow("country gone from the dictionary, then a city")
        << gone << all() << klin << all() << QStringList{QStringLiteral(" lnkGorod=7")};
    QTest::newRow("country gone from the dictionary alone")
        << gone << all() << all() << all() << QStringList{QStringLiteral(" 0=0 ")};
    QTest::newRow("country gone, then the owner") << gone << all() << all() << owner
                                                   << QStringList{QStringLiteral(" tLName= :LNAME ")};
    // 123456 checks that the identifier is written as a plain decimal with no grouping or
    // truncation.
    QTest::newRow("identifier written in full decimal")
        << all() << all() << FilterChoice{9, QStringLiteral("Тверь")} << all()
        << QStringList{QStringLiteral(" lnkGorod=123456")};
    // Index -1 is text typed without selecting an entry; none of the four filters takes effect,
    // even with text the dictionary would match.
    QTest::newRow("typed text that selects no entry")
        << FilterChoice{-1, QStringLiteral("Россия")} << FilterChoice{-1, QStringLiteral("Тверская")}
        << FilterChoice{-1, QStringLiteral("Клин")} << FilterChoice{-1, QStringLiteral("Гучков")}
        << QStringList{QStringLiteral(" 0=0 ")};
    // Index 0 disables a filter whatever its text.
    QTest::newRow("\"Все\" index with another text")
        << FilterChoice{0, QStringLiteral("Россия")} << all() << all() << FilterChoice{0, QStringLiteral("Гучков")}
        << QStringList{QStringLiteral(" 0=0 ")};
    // The owner filter also needs non-empty text other than "Все", even when its index is
    // positive.
    QTest::newRow("owner entry without a surname") << all() << all() << all() << FilterChoice{1, QString()}
                                                   << QStringList{QStringLiteral(" 0=0 ")};
    QTest::newRow("owner entry spelled like \"Все\"")
        << all() << all() << all() << FilterChoice{6, QStringLiteral("Все")} << QStringList{QStringLiteral(" 0=0 ")};
    // A lone blank counts as a surname, so no trimming happens before the emptiness check.
    QTest::newRow("owner with a blank is a surname") << russia << all() << all() << FilterChoice{2, QStringLiteral(" ")}
                                                     << QStringList{QStringLiteral(" lnkStrana=2"),
                                                                    QStringLiteral(" and "),
                                                                    QStringLiteral(" tLName= :LNAME ")};
}

void tst_StampListSql::whereLines()
{
    QFETCH(FilterChoice, strana);
    QFETCH(FilterChoice, gubernia);
    QFETCH(FilterChoice, gorod);
    QFETCH(FilterChoice, owner);
    QFETCH(QStringList, where);

    TMyData data;
    // Clearing first leaves only the builder's lines, so the comparison covers the whole statement
    // text.
    data.ADOKleima.clearSql();
    const StampListSql builder(dictionaryLookup());
    builder.appendTo(data.ADOKleima, data, {strana, gubernia, gorod, owner});

    // The query's own text joins the lines, each followed by CR LF.
    QCOMPARE(data.ADOKleima.sqlText(), crlf(kFixedLines + where));
}

void tst_StampListSql::fixedLinesComeFirst()
{
    const StampListSql builder(dictionaryLookup());
    const StampListSql::Statement statement = builder.build({all(), all(), all(), all()});
    // Only the leading lines are compared, because statement.lines also carries the where lines
    // after them.
    QCOMPARE(statement.lines.mid(0, kFixedLines.size()), kFixedLines);
    // With the owner at "Все", no owner name is carried for binding.
    QVERIFY(!statement.ownerName);
}

void tst_StampListSql::appendsWithoutClearing()
{
    // The list's design-time statement stays in front: clearing is the caller's step.
    TMyData data;
    // A freshly made data module already holds a non-empty statement, which appendTo must keep in
    // front.
    const QStringList before = data.ADOKleima.sqlLines();
    QVERIFY(!before.isEmpty());
    StampListSql(dictionaryLookup()).appendTo(data.ADOKleima, data, {all(), all(), all(), all()});
    QCOMPARE(data.ADOKleima.sqlLines(), before + kFixedLines + QStringList{QStringLiteral(" 0=0 ")});
}

void tst_StampListSql::ownerIsBoundAsTextOnlyWhenInForce_data()
{
    QTest::addColumn<FilterChoice>("owner");
    QTest::addColumn<bool>("bound");

    QTest::newRow("a surname") << FilterChoice{3, QStringLiteral("Гучков")} << true;
    // The bound value is the text as chosen, blanks included; the comparison with owner.text below
    // checks this.
    QTest::newRow("a surname with blanks, untrimmed") << FilterChoice{3, QStringLiteral(" Гучков ")} << true;
    QTest::newRow("digits stay text") << FilterChoice{1, QStringLiteral("12")} << true;
    QTest::newRow("\"Все\"") << all() << false;
    QTest::newRow("no entry") << FilterChoice{-1, QStringLiteral("Гучков")} << false;
}

void tst_StampListSql::ownerIsBoundAsTextOnlyWhenInForce()
{
    QFETCH(FilterChoice, owner);
    QFETCH(bool, bound);

    TMyData data;
    Query& query = data.ADOKleima;
    query.clearSql();
    StampListSql(dictionaryLookup()).appendTo(query, data, {all(), all(), all(), owner});
    QCOMPARE(query.hasParameter(QStringLiteral("LNAME")), bound);
    if (bound) {
        const QVariant value = query.parameter(QStringLiteral("LNAME"));
        // Digits such as "12" must stay a QString and not be converted to a number.
        QCOMPARE(value.typeId(), int(QMetaType::QString));
        QCOMPARE(value.toString(), owner.text);
    }
}

void tst_StampListSql::looksUpOnlyChosenPlacesWithTheirExactText()
{
    QStringList calls;
    const StampListSql builder(dictionaryLookup(&calls));
    // Only the strana choice is a place with index above 0. Its text reaches the lookup untrimmed
    // and in its own case, and the miss (0) is not retried with altered text.
    builder.build({FilterChoice{1, QStringLiteral(" россия ")}, FilterChoice{-1, QStringLiteral("Тверская")}, all(),
                   FilterChoice{2, QStringLiteral("Гучков")}});
    // Country, then province, then city; the owner needs no lookup.
    QCOMPARE(calls, QStringList{QStringLiteral("Strana/ россия ")});

    calls.clear();
    // With strana neutral, lookups still come in gubernia-then-gorod order.
    builder.build({all(), FilterChoice{2, QStringLiteral("Тверская")}, FilterChoice{1, QStringLiteral("Клин")}, all()});
    QCOMPARE(calls, (QStringList{QStringLiteral("Gubernia/Тверская"), QStringLiteral("Gorod/Клин")}));
}

QTEST_GUILESS_MAIN(tst_StampListSql)
#include "tst_stamplistsql.moc"
