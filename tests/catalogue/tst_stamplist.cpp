/*
 * Drives the stamp tab of the real main window through a scripted window system, checking the
 * stamp list, its four filter drop-downs and the quick search against a small catalogue rebuilt
 * for every test. init fills the catalogue with TestCatalogue inserts, starts a Program on its
 * folder and waits until the main window is active. Each test then types into or clicks the
 * filters, and shownStamps reads the grid back while asserting that the grid matches the open
 * ADOKleima query. A QSignalSpy on that query's opened signal counts reopenings, and cleanup fails
 * any test that left an error dialog behind.
 */
#include "ChoiceList.h"
#include "DataModule.h"
#include "GridView.h"
#include "MainWindow.h"
#include "Program.h"
#include "ScriptedWindowSystem.h"
#include "TestCatalogue.h"
#include "TypeText.h"
#include "catalogue/ChoiceListFill.h"
#include "GridGestures.h"
#include "catalogue/KleimaTab.h"
#include "catalogue/KleimoDetails.h"

#include <QAbstractItemView>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using Kind = ScriptedWindowSystem::Kind;

// The "Клейма" tab's list and filters, used through the real window on a
// small catalogue with orphan links, null name parts and surnames that differ
// only in letter case.
class tst_StampList : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void filterListsAfterStartUp_data();
    void filterListsAfterStartUp();
    void placeFillWithoutAll_data();
    void placeFillWithoutAll();
    void startUpListsEveryCollectionRecord();
    void longListStartsOnItsFirstScreenAndHoldsEveryRow();
    void filters_data();
    void filters();
    void ownerEntryWithoutSurnameRestrictsNothing();
    void countryGoneFromTheDictionary();
    void typedTextMatchingNothingIsNotInserted();
    void eachEventReopensTheList_data();
    void eachEventReopensTheList();
    void pickingFromTheDropDown();
    void refillingKeepsTheListAsItIs_data();
    void refillingKeepsTheListAsItIs();
    void reopensOnTheFirstRow();
    void emptyResult();
    void failureIsReportedAndLeavesTheListClosed();
    void listView();
    void quickSearch_data();
    void quickSearch();
    void quickSearchCombinesWithTheFiltersAndEscapeEndsIt();
    void layout_data();
    void layout();

private:
    // Valid only between a successful startUp in init and cleanup, since the program and its
    // context are created there.
    TfrmMainRus* window() const { return m_program->context().frmMainRus; }
    TMyData& data() const { return *m_program->context().MyData; }
    // A missing child aborts the whole run through qFatal rather than failing one test, so a
    // renamed widget stops every test at once.
    template <typename T> T* find(const QString& name) const
    {
        T* found = window()->findChild<T*>(name);
        if (!found)
            qFatal("no %s", qPrintable(name));
        return found;
    }
    ChoiceList* list(const QString& name) const { return find<ChoiceList>(name); }
    GridView* grid() const { return find<GridView>(QStringLiteral("cxGrid1DBTableView1")); }
    // What the user does: replace the list's text by typing, one key at a time.
    void type(ChoiceList* list, const QString& text);
    // Column 0 of the grid, sorted, so tests compare sets of inscriptions and not the list's own
    // order.
    QStringList shownStamps() const;
    QStringList items(const QComboBox* list) const;

    // Adds a factory row with the given place links and surname; first and middle names are always
    // written as null, and the new key is returned.
    qint64 factory(const QVariant& strana, const QVariant& gubernia, const QVariant& gorod, const QVariant& lName);
    // Adds a stamp linked to zavod and, unless withRecord is false, a collection record that the
    // stamp links back to; returns the stamp's key.
    qint64 stamp(const QString& text, const QVariant& zavod, bool withRecord = true);

    // Torn down in cleanup in the reverse order of creation, so the spy, which watches a query
    // inside the program, goes first and the catalogue last.
    std::unique_ptr<TestCatalogue> m_catalogue;
    std::unique_ptr<ScriptedWindowSystem> m_ws;
    std::unique_ptr<Program> m_program;
    // Created after start-up, so the first opening of the list is not counted; tests clear it
    // before the step they measure.
    std::unique_ptr<QSignalSpy> m_opened;
};

namespace {

// Inscriptions of every collection record at start-up: the six stamps with places, the orphan
// "Сирота", and a null entry for the record whose stamp key has no stamp. "Без записи" is absent
// because it has no record. That makes eight entries.
const QStringList kEveryRecord = {QStringLiteral("Гучковъ"),    QStringLiteral("Г.К."),   QStringLiteral("Тверской"),
                                  QStringLiteral("Шульцъ"),     QStringLiteral("Бергъ"),  QStringLiteral("Безъ имени"),
                                  QStringLiteral("Сирота"),     QString()};

// Takes the list by value and sorts the copy, so both sides of a comparison are ordered the same
// way.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

} // namespace

qint64 tst_StampList::factory(const QVariant& strana, const QVariant& gubernia, const QVariant& gorod,
                              const QVariant& lName)
{
    return m_catalogue->insert(
        QStringLiteral("insert into Zavod (lnkStrana, lnkGubernia, lnkGorod, tLName, tFName, tMName) "
                       "values (?, ?, ?, ?, null, null)"),
        {strana, gubernia, gorod, lName});
}

qint64 tst_StampList::stamp(const QString& text, const QVariant& zavod, bool withRecord)
{
    const qint64 id =
        m_catalogue->insert(QStringLiteral("insert into Kleima (lnkZavod, tText) values (?, ?)"), {zavod, text});
    // The record is in the collection (tInCol 1) with no duplicates (tDubl 0); listView later
    // reads exactly these two values back as checkboxes.
    if (withRecord) {
        const qint64 item = m_catalogue->insert(
            QStringLiteral("insert into ItemsCol (lnkKleimo, tInCol, tDubl, tOwner) values (?, 1, 0, 'tester')"),
            {id});
        // The back link is set after the insert because the record's key is only known once the
        // record exists.
        m_catalogue->exec(QStringLiteral("update Kleima set lnkItemsCol = %1 where idKleimo = %2").arg(item).arg(id));
    }
    return id;
}

void tst_StampList::init()
{
    m_catalogue = std::make_unique<TestCatalogue>();
    QVERIFY(m_catalogue->isValid());
    // The user name matches the tOwner that stamp() writes into each collection record.
    m_catalogue->writeFile(QStringLiteral("conf.ini"), "[Kleima]\r\nUsername=tester\r\n");
    TestCatalogue& c = *m_catalogue;
    const auto add = [&c](const QString& sql, const QVariantList& values) { return c.insert(sql, values); };
    const QString strana = QStringLiteral("insert into sprStrana (tStrana) values (?)");
    const QString gubernia = QStringLiteral("insert into sprGubernia (tGubernia, lnkStrana) values (?, ?)");
    const QString gorod = QStringLiteral("insert into sprGorod (tGorod, lnkGubernia) values (?, ?)");
    const qint64 russia = add(strana, {QStringLiteral("Россия")});
    const qint64 poland = add(strana, {QStringLiteral("Польша")});
    // A country with no provinces, so no factory can reach it; filtering by it must give an empty
    // list.
    add(strana, {QStringLiteral("Пруссия")});
    const qint64 moscowProvince = add(gubernia, {QStringLiteral("Московская"), russia});
    const qint64 tverProvince = add(gubernia, {QStringLiteral("Тверская"), russia});
    const qint64 warsawProvince = add(gubernia, {QStringLiteral("Варшавская"), poland});
    const qint64 moscow = add(gorod, {QStringLiteral("Москва"), moscowProvince});
    const qint64 klin = add(gorod, {QStringLiteral("Клин"), moscowProvince});
    const qint64 tver = add(gorod, {QStringLiteral("Тверь"), tverProvince});
    const qint64 warsaw = add(gorod, {QStringLiteral("Варшава"), warsawProvince});

    // The factory key is kept because the stamp without a record below reuses it.
    const qint64 guchkov = factory(russia, moscowProvince, moscow, QStringLiteral("Гучков"));
    stamp(QStringLiteral("Гучковъ"), guchkov);
    // Same surname as above, only in small letters, so the owner list has to keep both and the
    // owner filter has to match either.
    stamp(QStringLiteral("Г.К."), factory(russia, moscowProvince, klin, QStringLiteral("гучков")));
    // A null surname, one of the two empty owner entries.
    stamp(QStringLiteral("Тверской"), factory(russia, tverProvince, tver, QVariant()));
    stamp(QStringLiteral("Шульцъ"), factory(poland, warsawProvince, warsaw, QStringLiteral("Шульц")));
    // Place links to rows the dictionaries do not have, so a filter on any place never matches
    // this stamp.
    stamp(QStringLiteral("Бергъ"), factory(99, 98, 97, QStringLiteral("Бергъ")));
    // An empty but non-null surname and null places; it gives the second empty owner entry.
    stamp(QStringLiteral("Безъ имени"), factory(QVariant(), QVariant(), QVariant(), QString(QLatin1String(""))));
    // A stamp without a collection record, and records whose stamp or factory is gone.
    stamp(QStringLiteral("Без записи"), guchkov, false);
    // The factory key has no factory row, since only six factories exist.
    stamp(QStringLiteral("Сирота"), 555);
    // A record whose stamp key has no stamp and which has no owner; it shows as the null entry of
    // kEveryRecord.
    c.insert(QStringLiteral("insert into ItemsCol (lnkKleimo, tInCol, tDubl) values (777, 0, 1)"), {});

    m_ws = std::make_unique<ScriptedWindowSystem>();
    m_program = std::make_unique<Program>(*m_ws, m_catalogue->folder());
    // startUp must succeed before the window can be shown; on failure QVERIFY ends init and the
    // test is skipped.
    QVERIFY(m_program->startUp());
    m_program->showMainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    // The window has to be active so that focus changes and key presses in the tests reach the
    // filter lists.
    window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window()));
    m_opened = std::make_unique<QSignalSpy>(&data().ADOKleima, &Query::opened);
}

void tst_StampList::cleanup()
{
    // Skipped when init stopped before creating the window system; any error text fails the test
    // that caused it.
    if (m_ws)
        QCOMPARE(m_ws->texts(Kind::Error), QStringList());
    m_opened.reset();
    m_program.reset();
    m_ws.reset();
    m_catalogue.reset();
}

void tst_StampList::type(ChoiceList* list, const QString& text)
{
    // Focus with a mouse reason, as a click would give, so the list reacts as it does to a user.
    list->setFocus(Qt::MouseFocusReason);
    QLineEdit* edit = list->lineEdit();
    // Selecting all first makes the typed keys replace the old text instead of adding to it.
    edit->selectAll();
    // For an empty text a single Backspace deletes the selection, which leaves the field empty.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        typeText(edit, text);
    // Confirms the field holds exactly what was typed, so no completion changed it.
    QCOMPARE(edit->text(), text);
}

QStringList tst_StampList::shownStamps() const
{
    QStringList names;
    const QAbstractItemModel* model = grid()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->data(model->index(row, 0)).toString();
    // The grid shows what the list holds.
    Query& q = data().ADOKleima;
    // Q_ASSERT only checks in debug builds; there it ties the grid's row count to the open query's
    // record count.
    Q_ASSERT(q.isOpen() && q.recordCount() == names.size());
    return sorted(names);
}

QStringList tst_StampList::items(const QComboBox* list) const
{
    QStringList result;
    for (int i = 0; i < list->count(); ++i)
        result << list->itemText(i);
    return result;
}

// ---------------------------------------------------------------- fills

void tst_StampList::filterListsAfterStartUp_data()
{
    QTest::addColumn<QString>("name");
    // Empty for the start-up fill; otherwise the statement runs before the lists are refilled.
    QTest::addColumn<QString>("addSql"); // more names for the fill to sort, added before a refill
    QTest::addColumn<QStringList>("expected");

    // "Все" comes first, then the dictionary entries in sorted order.
    QTest::newRow("countries") << QStringLiteral("cbFilterStrana") << QString()
                               << QStringList{QStringLiteral("Все"), QStringLiteral("Польша"),
                                              QStringLiteral("Пруссия"), QStringLiteral("Россия")};
    // Expected order ignores letter case and puts Ё after every Е name and before Ж: "еланская"
    // precedes "Ехаловская" and "Ёжская" follows it.
    QTest::newRow("provinces, Ё after Е")
        << QStringLiteral("cbFilterGubernia")
        << QStringLiteral("insert into sprGubernia (tGubernia) values ('Ёлкинская'), ('Жуковская'), ('Ехаловская'),"
                          " ('еланская'), ('Ёжская')")
        << QStringList{QStringLiteral("Все"),        QStringLiteral("Варшавская"), QStringLiteral("еланская"),
                       QStringLiteral("Ехаловская"), QStringLiteral("Ёжская"),     QStringLiteral("Ёлкинская"),
                       QStringLiteral("Жуковская"),  QStringLiteral("Московская"), QStringLiteral("Тверская")};
    // The null city shows as an empty entry right after "Все", and case is ignored: "бежецк" sorts
    // before "Бор" because бе comes before бо.
    QTest::newRow("cities, case aside")
        << QStringLiteral("cbFilterGorod")
        << QStringLiteral("insert into sprGorod (tGorod) values ('арзамас'), ('Бор'), ('бежецк'), (null)")
        << QStringList{QStringLiteral("Все"),   QString(),             QStringLiteral("арзамас"),
                       QStringLiteral("бежецк"), QStringLiteral("Бор"), QStringLiteral("Варшава"),
                       QStringLiteral("Клин"),   QStringLiteral("Москва"), QStringLiteral("Тверь")};
}

void tst_StampList::filterListsAfterStartUp()
{
    QFETCH(QString, name);
    QFETCH(QString, addSql);
    QFETCH(QStringList, expected);

    ChoiceList* filter = list(name);
    // The lists are filled at start-up, so added dictionary rows only show after
    // FillFilterPlaceCombos runs again.
    if (!addSql.isEmpty()) {
        m_catalogue->exec(addSql);
        window()->operations().FillFilterPlaceCombos();
    }
    QCOMPARE(items(filter), expected);
    // Every fill ends with "Все" selected at index 0.
    QCOMPARE(filter->currentIndex(), 0);
    QCOMPARE(filter->text(), QStringLiteral("Все"));
}

void tst_StampList::placeFillWithoutAll_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("Strana") << QStringLiteral("Strana")
                            << QStringList{QStringLiteral("Польша"), QStringLiteral("Пруссия"),
                                           QStringLiteral("Россия")};
    QTest::newRow("Gubernia") << QStringLiteral("Gubernia")
                              << QStringList{QStringLiteral("Варшавская"), QStringLiteral("Московская"),
                                             QStringLiteral("Тверская")};
    QTest::newRow("Gorod") << QStringLiteral("Gorod")
                           << QStringList{QStringLiteral("Варшава"), QStringLiteral("Клин"), QStringLiteral("Москва"),
                                          QStringLiteral("Тверь")};
}

void tst_StampList::placeFillWithoutAll()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, expected);

    // A free-standing list, not in the window, with old text that the fill has to clear.
    ChoiceList editorList;
    editorList.setText(QStringLiteral("старое"));
    QSignalSpy changed(&editorList, &ChoiceList::userChanged);
    // With false as the third argument the result holds only the dictionary names, without "Все".
    ChoiceListFill(data()).FillPlaceCombo(kind, &editorList, false);
    QCOMPARE(items(&editorList), expected);
    // Nothing is selected afterwards, the old text is gone, and userChanged is not emitted, so the
    // fill does not count as a user edit.
    QCOMPARE(editorList.currentIndex(), -1);
    QCOMPARE(editorList.text(), QString());
    QCOMPARE(changed.count(), 0);
    // The helper query used for the fill is closed again afterwards.
    QVERIFY(!data().ADOQuery.isOpen());
}

// ---------------------------------------------------------------- filters

void tst_StampList::startUpListsEveryCollectionRecord()
{
    QCOMPARE(shownStamps(), sorted(kEveryRecord));
    // Every surname once per factory, the empty one and the null one as empty entries.
    const QStringList owners = items(list(QStringLiteral("cbFilterOwner")));
    QCOMPARE(owners.first(), QStringLiteral("Все"));
    QCOMPARE(sorted(owners.mid(1)), sorted({QString(), QString(), QStringLiteral("Бергъ"), QStringLiteral("Гучков"),
                                            QStringLiteral("гучков"), QStringLiteral("Шульц")}));
    // The owner filter starts on "Все" like the place filters.
    QCOMPARE(list(QStringLiteral("cbFilterOwner"))->currentIndex(), 0);
}

// A list longer than a screen opens on its first rows while the rest is read: the grid still
// has every row, in the list's own order, and the last one clicked shows its stamp.
void tst_StampList::longListStartsOnItsFirstScreenAndHoldsEveryRow()
{
    // The spy is dropped before the program because it watches a query the program owns; the
    // program is restarted so the larger catalogue is read at start-up.
    m_opened.reset();
    m_program.reset();
    // Adds 3000 stamps with keys 10001 to 13000, all on the first factory.
    m_catalogue->exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000) "
        "INSERT INTO Kleima (idKleimo, lnkZavod, tText) SELECT 10000 + i, 1, 'Клеймо ' || i FROM n"));
    // (keys clear of the orphan record's stamp)
    m_catalogue->exec(QStringLiteral("INSERT INTO ItemsCol (lnkKleimo, tInCol, tDubl) SELECT idKleimo, 1, 0 FROM Kleima "
                                     "WHERE idKleimo > 10000"));
    // The window system is kept, so errors shown during the second start-up still reach cleanup's
    // check; the spy stays unset for the rest of this test.
    m_program = std::make_unique<Program>(*m_ws, m_catalogue->folder());
    QVERIFY(m_program->startUp());
    m_program->showMainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window()));

    // Eight start-up records plus 3000 new ones: 3008 rows.
    const int records = kEveryRecord.size() + 3000;
    const QAbstractItemModel* model = grid()->model();
    QCOMPARE(model->rowCount(), records);
    QCOMPARE(data().ADOKleima.currentRow(), 0);
    // The new rows follow the original eight in insertion order: row 8 holds "Клеймо 1" and row
    // 3007 "Клеймо 3000".
    QCOMPARE(model->data(model->index(records - 1, 0)).toString(), QStringLiteral("Клеймо 3000"));
    QCOMPARE(model->data(model->index(kEveryRecord.size(), 0)).toString(), QStringLiteral("Клеймо 1"));
    QCOMPARE(shownStamps(), sorted(kEveryRecord + [] {
                 QStringList names;
                 for (int i = 1; i <= 3000; ++i)
                     names << QStringLiteral("Клеймо %1").arg(i);
                 return names;
             }()));

    // Scrolling first brings the last row on screen so the click can land on it.
    grid()->scrollToBottom();
    GridGestures::clickRow(grid(), records - 1);
    // The click moves the query's current row, and the details panel follows it.
    QCOMPARE(data().ADOKleima.currentRow(), records - 1);
    QCOMPARE(window()->TabSheet1()->details()->KleimoText->text(), QStringLiteral("Клеймо 3000"));
}

void tst_StampList::filters_data()
{
    QTest::addColumn<QString>("strana");
    QTest::addColumn<QString>("gubernia");
    QTest::addColumn<QString>("gorod");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QStringList>("expected");

    // An empty text means the filter is left untouched.
    const QString any;
    QTest::newRow("country") << QStringLiteral("Россия") << any << any << any
                             << QStringList{QStringLiteral("Гучковъ"), QStringLiteral("Г.К."),
                                            QStringLiteral("Тверской")};
    // Entry matching ignores letter case: "россия" selects the Россия entry.
    QTest::newRow("country typed in small letters")
        << QStringLiteral("россия") << any << any << any
        << QStringList{QStringLiteral("Гучковъ"), QStringLiteral("Г.К."), QStringLiteral("Тверской")};
    QTest::newRow("province") << any << QStringLiteral("Московская") << any << any
                              << QStringList{QStringLiteral("Гучковъ"), QStringLiteral("Г.К.")};
    QTest::newRow("city") << any << any << QStringLiteral("Клин") << any << QStringList{QStringLiteral("Г.К.")};
    QTest::newRow("country and city") << QStringLiteral("Россия") << any << QStringLiteral("Москва") << any
                                      << QStringList{QStringLiteral("Гучковъ")};
    // Poland and Moscow share no factory, so the conditions combined give nothing.
    QTest::newRow("places that never meet") << QStringLiteral("Польша") << any << QStringLiteral("Москва") << any
                                            << QStringList{};
    QTest::newRow("country without factories") << QStringLiteral("Пруссия") << any << any << any << QStringList{};
    QTest::newRow("owner, both letter cases") << any << any << any << QStringLiteral("Гучков")
                                              << QStringList{QStringLiteral("Гучковъ"), QStringLiteral("Г.К.")};
    QTest::newRow("owner in small letters") << any << any << any << QStringLiteral("гучков")
                                            << QStringList{QStringLiteral("Гучковъ"), QStringLiteral("Г.К.")};
    // Both conditions apply together; Шульц's factory is in Poland.
    QTest::newRow("owner and another country") << QStringLiteral("Россия") << any << any << QStringLiteral("Шульц")
                                               << QStringList{};
    QTest::newRow("all four") << QStringLiteral("Россия") << QStringLiteral("Московская") << QStringLiteral("Москва")
                              << QStringLiteral("Гучков") << QStringList{QStringLiteral("Гучковъ")};
    // The owner filter still works for a factory whose place links lead nowhere.
    QTest::newRow("owner of orphan links") << any << any << any << QStringLiteral("Бергъ")
                                           << QStringList{QStringLiteral("Бергъ")};
    // A trailing blank or part of a name matches no entry, so that filter restricts nothing and
    // every record stays.
    QTest::newRow("trailing blank selects no entry") << QStringLiteral("Россия ") << any << any << any
                                                     << kEveryRecord;
    QTest::newRow("part of a name selects no entry") << any << QStringLiteral("Моск") << any << QStringLiteral("Гуч")
                                                     << kEveryRecord;
    // "Все" typed in small letters selects the "Все" entry, which restricts nothing.
    QTest::newRow("\"Все\" typed") << QStringLiteral("все") << any << any << any << kEveryRecord;
}

void tst_StampList::filters()
{
    QFETCH(QString, strana);
    QFETCH(QString, gubernia);
    QFETCH(QString, gorod);
    QFETCH(QString, owner);
    QFETCH(QStringList, expected);

    const QList<QPair<QString, QString>> typed = {{QStringLiteral("cbFilterStrana"), strana},
                                                  {QStringLiteral("cbFilterGubernia"), gubernia},
                                                  {QStringLiteral("cbFilterGorod"), gorod},
                                                  {QStringLiteral("cbFilterOwner"), owner}};
    // Filters are typed in the order country, province, city, owner, each typed key reopening the
    // list.
    for (const auto& [name, text] : typed) {
        if (!text.isEmpty())
            type(list(name), text);
    }
    QCOMPARE(shownStamps(), sorted(expected));
    // The statement names :LNAME exactly when an owner entry past "Все" is selected; when present,
    // its bound value is the owner list's text.
    QCOMPARE(data().ADOKleima.sqlText().contains(QStringLiteral(":LNAME")),
             list(QStringLiteral("cbFilterOwner"))->currentIndex() > 0);
    if (data().ADOKleima.hasParameter(QStringLiteral("LNAME")))
        QCOMPARE(data().ADOKleima.parameter(QStringLiteral("LNAME")), QVariant(list(QStringLiteral("cbFilterOwner"))->text()));
}

void tst_StampList::quickSearch_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");

    // Search ignores letter case, here on the inscription.
    QTest::newRow("inscription, any case") << QStringLiteral("ТВЕРСК") << QStringList{QStringLiteral("Тверской")};
    QTest::newRow("owner's name, any case")
        << QStringLiteral("гучк") << QStringList{QStringLiteral("Гучковъ"), QStringLiteral("Г.К.")};
    // Matches across surname, first and middle name, which the update at the start of the test
    // sets for Шульц.
    QTest::newRow("owner's name across its parts") << QStringLiteral("Шульц Карл Фр") << QStringList{QStringLiteral("Шульцъ")};
    // Ё and Е count as the same letter in both directions, here in the comment the test writes
    // into Бергъ's record.
    QTest::newRow("comment, Ё typed as Е") << QStringLiteral("елки") << QStringList{QStringLiteral("Бергъ")};
    QTest::newRow("comment, Е typed as Ё") << QStringLiteral("во двОрё") << QStringList{QStringLiteral("Бергъ")};
    // Quotes, wildcards and a parameter name are matched as plain text, and no inscription, owner
    // or comment contains them.
    QTest::newRow("quotes stay text") << QStringLiteral("' or 1=1 --") << QStringList();
    QTest::newRow("wildcards stay text") << QStringLiteral("%") << QStringList();
    QTest::newRow("a parameter's name stays text") << QStringLiteral(":LNAME") << QStringList();
}

void tst_StampList::quickSearch()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);

    // The catalogue is changed after start-up; the search reads it afresh.
    m_catalogue->exec(QStringLiteral("update Zavod set tFName = 'Карл', tMName = 'Фридрих' where tLName = 'Шульц'"));
    m_catalogue->exec(QStringLiteral("update ItemsCol set mComment = 'Найден у ЁЛКИ во дворе' "
                                     "where lnkKleimo = (select idKleimo from Kleima where tText = 'Бергъ')"));
    auto* search = find<QLineEdit>(QStringLiteral("edtKleimoSearch"));
    // Ctrl+F from the list puts the keys into the field.
    grid()->setFocus(Qt::MouseFocusReason);
    // QKeySequence::Find is Ctrl+F on most platforms.
    QTest::keySequence(window(), QKeySequence::Find);
    QVERIFY(search->hasFocus());
    typeText(search, typed);

    QCOMPARE(shownStamps(), sorted(expected));
    // The typed text is bound, never part of the statement.
    QVERIFY(!data().ADOKleima.sqlText().contains(typed));
    QCOMPARE(data().ADOKleima.parameter(QStringLiteral("SEARCH")), QVariant(typed));
    // The list stands on its first row and the panel shows it, as after a filter.
    if (!expected.isEmpty()) {
        QCOMPARE(data().ADOKleima.currentRow(), 0);
        QCOMPARE(find<QLineEdit>(QStringLiteral("KleimoText"))->text(),
                 grid()->model()->index(0, 0).data().toString());
    }
}

void tst_StampList::quickSearchCombinesWithTheFiltersAndEscapeEndsIt()
{
    // The country filter is set first so the search has to combine with it.
    type(list(QStringLiteral("cbFilterStrana")), QStringLiteral("Россия"));
    const QStringList russian = shownStamps();
    QCOMPARE(russian, sorted({QStringLiteral("Гучковъ"), QStringLiteral("Г.К."), QStringLiteral("Тверской")}));

    auto* search = find<QLineEdit>(QStringLiteral("edtKleimoSearch"));
    search->setFocus(Qt::MouseFocusReason);
    typeText(search, QStringLiteral("ъ")); // Гучковъ, Шульцъ, Бергъ, Безъ имени hold it
    // Of the four stamps holding ъ only Гучковъ is Russian, so the search is added to the filter
    // and does not replace it.
    QCOMPARE(shownStamps(), QStringList{QStringLiteral("Гучковъ")});

    // Escape clears the field and brings back the list under the country filter alone.
    QTest::keyClick(search, Qt::Key_Escape);
    QCOMPARE(search->text(), QString());
    QCOMPARE(shownStamps(), russian);

    // Emptying the field by hand does the same.
    typeText(search, QStringLiteral("Г"));
    QTest::keyClick(search, Qt::Key_Backspace);
    QCOMPARE(shownStamps(), russian);
    // With the field empty the SEARCH parameter is gone from the query, not bound to an empty
    // text.
    QVERIFY(!data().ADOKleima.hasParameter(QStringLiteral("SEARCH")));
}

void tst_StampList::ownerEntryWithoutSurnameRestrictsNothing()
{
    type(list(QStringLiteral("cbFilterStrana")), QStringLiteral("Россия"));
    ChoiceList* owner = list(QStringLiteral("cbFilterOwner"));
    // Finds the first owner entry with empty text; it is past index 0 because "Все" is there.
    const int empty = owner->findText(QString(), Qt::MatchFixedString);
    QVERIFY(empty > 0);
    owner->showPopup();
    QAbstractItemView* view = owner->view();
    QTRY_VERIFY(view->isVisible());
    // Picked with the mouse from the open drop-down, as a user would.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(empty, 0)).center());
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(owner->currentIndex(), empty);
    // An entry without a surname adds no owner condition, so Тверской, whose factory has a null
    // surname, stays with the other two Russian stamps.
    QVERIFY(!data().ADOKleima.sqlLines().contains(QStringLiteral(" tLName= :LNAME ")));
    QCOMPARE(shownStamps(), sorted({QStringLiteral("Гучковъ"), QStringLiteral("Г.К."), QStringLiteral("Тверской")}));
}

void tst_StampList::countryGoneFromTheDictionary()
{
    // Deleted after start-up, so the country list still holds the entry.
    m_catalogue->exec(QStringLiteral("delete from sprStrana where tStrana = 'Польша'"));
    type(list(QStringLiteral("cbFilterStrana")), QStringLiteral("Польша"));
    // The typed text still selects the old entry, yet nothing is filtered: every record shows and
    // the statement carries " 0=0 ".
    QVERIFY(list(QStringLiteral("cbFilterStrana"))->currentIndex() > 0);
    QCOMPARE(shownStamps(), sorted(kEveryRecord));
    QVERIFY(data().ADOKleima.sqlLines().contains(QStringLiteral(" 0=0 ")));

    // The city filter alone decides; the statement has no " and ", so no country condition is
    // joined to it.
    type(list(QStringLiteral("cbFilterGorod")), QStringLiteral("Варшава"));
    QCOMPARE(shownStamps(), QStringList{QStringLiteral("Шульцъ")});
    QVERIFY(!data().ADOKleima.sqlLines().contains(QStringLiteral(" and ")));
}

void tst_StampList::typedTextMatchingNothingIsNotInserted()
{
    // Each filter in turn gets text that matches no entry, followed by Return.
    for (const QString& name : {QStringLiteral("cbFilterStrana"), QStringLiteral("cbFilterGubernia"),
                                QStringLiteral("cbFilterGorod"), QStringLiteral("cbFilterOwner")}) {
        ChoiceList* filter = list(name);
        const QStringList before = items(filter);
        type(filter, QStringLiteral("Атлантида"));
        QTest::keyClick(filter->lineEdit(), Qt::Key_Return);
        // No entry is selected, the typed text stays in the field, and the entries are unchanged,
        // so Return adds nothing to the list.
        QCOMPARE(filter->currentIndex(), -1);
        QCOMPARE(filter->text(), QStringLiteral("Атлантида"));
        QCOMPARE(items(filter), before);
        QCOMPARE(shownStamps(), sorted(kEveryRecord));
        // An unmatched text restricts nothing: every record shows and the statement carries " 0=0
        // ".
        QVERIFY(data().ADOKleima.sqlLines().contains(QStringLiteral(" 0=0 ")));
    }
}

// ---------------------------------------------------------------- events

void tst_StampList::eachEventReopensTheList_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("event");

    // Twelve rows: each of the four filters with each of the three events.
    for (const char* name : {"cbFilterStrana", "cbFilterGubernia", "cbFilterGorod", "cbFilterOwner"}) {
        for (const char* event : {"typing", "drop-down closing", "leaving"})
            QTest::addRow("%s, %s", name, event) << QString::fromLatin1(name) << QString::fromLatin1(event);
    }
}

void tst_StampList::eachEventReopensTheList()
{
    QFETCH(QString, name);
    QFETCH(QString, event);

    ChoiceList* filter = list(name);
    GridView* other = grid();
    filter->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(filter->hasFocus());
    // Close the list behind the tab's back: only a reopening can bring the rows back.
    data().ADOKleima.close();
    m_opened->clear();

    if (event == QLatin1String("typing")) {
        // A single key is enough to reopen the list.
        QTest::keyClick(filter->lineEdit(), Qt::Key_A);
    } else if (event == QLatin1String("drop-down closing")) {
        filter->showPopup();
        QTRY_VERIFY(filter->view()->isVisible());
        // Opening the drop-down alone does not reopen the list; closing it does.
        QCOMPARE(m_opened->count(), 0);
        filter->hidePopup();
    } else {
        // Leaving the filter by moving focus to the grid.
        other->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(other->hasFocus());
    }
    // Each event reopens the list exactly once and brings every record back.
    QCOMPARE(m_opened->count(), 1);
    QVERIFY(data().ADOKleima.isOpen());
    QCOMPARE(shownStamps().size(), kEveryRecord.size());
}

void tst_StampList::pickingFromTheDropDown()
{
    ChoiceList* filter = list(QStringLiteral("cbFilterGubernia"));
    // Index 0 holds "Все", so a real province lies past it.
    const int tver = filter->findText(QStringLiteral("Тверская"));
    QVERIFY(tver > 0);
    m_opened->clear();
    filter->showPopup();
    QAbstractItemView* view = filter->view();
    QTRY_VERIFY(view->isVisible());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(tver, 0)).center());
    QTRY_VERIFY(!view->isVisible());
    // Once for the change, once for the drop-down closing.
    QCOMPARE(m_opened->count(), 2);
    QCOMPARE(filter->currentIndex(), tver);
    QCOMPARE(shownStamps(), QStringList{QStringLiteral("Тверской")});
}

void tst_StampList::refillingKeepsTheListAsItIs_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("FillFilterPlaceCombos") << QStringLiteral("FillFilterPlaceCombos");
    QTest::newRow("FillOwnerCombo") << QStringLiteral("FillOwnerCombo");
    QTest::newRow("FillFilterPlaceCombo(Strana)") << QStringLiteral("Strana");
    QTest::newRow("FillFilterPlaceCombo(Gubernia)") << QStringLiteral("Gubernia");
    QTest::newRow("FillFilterPlaceCombo(Gorod)") << QStringLiteral("Gorod");
}

void tst_StampList::refillingKeepsTheListAsItIs()
{
    QFETCH(QString, operation);

    // All four filters are set, leaving only Гучковъ, so a reset of any filter would show in the
    // rows.
    type(list(QStringLiteral("cbFilterStrana")), QStringLiteral("Россия"));
    type(list(QStringLiteral("cbFilterGubernia")), QStringLiteral("Московская"));
    type(list(QStringLiteral("cbFilterGorod")), QStringLiteral("Москва"));
    type(list(QStringLiteral("cbFilterOwner")), QStringLiteral("Гучков"));
    // The statement and rows are saved to prove that the refill leaves the list untouched.
    const QString statement = data().ADOKleima.sqlText();
    const QStringList rows = shownStamps();
    QCOMPARE(rows, QStringList{QStringLiteral("Гучковъ")});
    m_opened->clear();

    FrameOperations& ops = window()->operations();
    QStringList refilled;
    if (operation == QLatin1String("FillFilterPlaceCombos")) {
        ops.FillFilterPlaceCombos();
        refilled = {QStringLiteral("cbFilterStrana"), QStringLiteral("cbFilterGubernia"),
                    QStringLiteral("cbFilterGorod")};
    } else if (operation == QLatin1String("FillOwnerCombo")) {
        ops.FillOwnerCombo();
        refilled = {QStringLiteral("cbFilterOwner")};
    } else {
        ops.FillFilterPlaceCombo(operation);
        // The row's name is the kind, so "Gorod" refills cbFilterGorod.
        refilled = {QStringLiteral("cbFilter") + operation};
    }
    // Each refilled list goes back to "Все" at index 0, while the lists not refilled keep their
    // choice.
    for (const QString& name : refilled) {
        QCOMPARE(list(name)->currentIndex(), 0);
        QCOMPARE(list(name)->text(), QStringLiteral("Все"));
    }
    // The list stays under the old filter until the next refresh.
    QCOMPARE(m_opened->count(), 0);
    QVERIFY(data().ADOKleima.isOpen());
    QCOMPARE(data().ADOKleima.sqlText(), statement);
    QCOMPARE(shownStamps(), rows);
}

void tst_StampList::reopensOnTheFirstRow()
{
    Query& q = data().ADOKleima;
    // Moves to the last record; the grid's focused row follows the query.
    q.last();
    QCOMPARE(grid()->focusedRow(), q.recordCount() - 1);
    // Reopening returns the query and the grid to row 0.
    window()->operations().RefreshKleimaList();
    QVERIFY(q.isOpen());
    QCOMPARE(q.currentRow(), 0);
    QCOMPARE(grid()->focusedRow(), 0);
    // The statement's first line names the stamp fields it selects.
    QCOMPARE(q.sqlLines().first(), QStringLiteral("SELECT Kleima.lnkZavod,Kleima.idKleimo,Kleima.tCode,Kleima.tText,"
                                                  "Kleima.tPhoto,"));
}

void tst_StampList::emptyResult()
{
    // Пруссия has no provinces and so no factories.
    type(list(QStringLiteral("cbFilterStrana")), QStringLiteral("Пруссия"));
    QVERIFY(data().ADOKleima.isOpen());
    // An empty result leaves the query open with no records, and the grid with no rows and no
    // focused row (-1).
    QCOMPARE(data().ADOKleima.recordCount(), 0);
    QCOMPARE(grid()->model()->rowCount(), 0);
    QCOMPARE(grid()->focusedRow(), -1);
}

void tst_StampList::failureIsReportedAndLeavesTheListClosed()
{
    // Renaming the factory table makes the list's statement fail when it next runs.
    m_catalogue->exec(QStringLiteral("alter table Zavod rename to ZavodGone"));
    type(list(QStringLiteral("cbFilterOwner")), QStringLiteral("Шульц"));
    // Selecting an owner reopens the list, and the failure is shown as an error whose caption is
    // "Kleima" and whose text names the missing table.
    const QList<ScriptedWindowSystem::Call> errors = m_ws->callsOf(Kind::Error);
    QVERIFY(!errors.isEmpty());
    QCOMPARE(errors.first().caption, QStringLiteral("Kleima"));
    QVERIFY2(errors.first().text.contains(QStringLiteral("Zavod")), qPrintable(errors.first().text));
    // The failed query stays closed and the grid is emptied.
    QVERIFY(!data().ADOKleima.isOpen());
    QCOMPARE(grid()->model()->rowCount(), 0);
    // The expected errors are cleared so cleanup's check for no error passes.
    m_ws->clear();
}

// ---------------------------------------------------------------- the view

void tst_StampList::listView()
{
    GridView* view = grid();
    QCOMPARE(view->dataSource(), &data().DSKleima);
    // One row per grid column, in order: object name, header caption, bound field, width, and
    // whether it shows as a checkbox.
    struct Expected {
        const char* name;
        const char* caption;
        const char* field;
        int width;
        bool checkBox;
    };
    const Expected expected[] = {
        {"cxGrid1DBKleimaCol1", "Наименование клейма", "tText", 329, false},
        {"cxGrid1DBKleimaCol2", "Владелец завода", "tLName", 114, false},
        {"cxGrid1DBKleimaCol3", "В коллекции", "tInCol", 115, true},
        {"cxGrid1DBKleimaCol4", "Дубликаты", "tDubl", 102, true},
    };
    // Exactly four columns, each checked against its row and against the model's header text.
    QCOMPARE(view->columns().size(), 4);
    for (int i = 0; i < 4; ++i) {
        const GridColumn* column = view->columns().at(i);
        QCOMPARE(column->objectName(), QString::fromLatin1(expected[i].name));
        QCOMPARE(column->caption(), QString::fromUtf8(expected[i].caption));
        QCOMPARE(column->field(), QString::fromLatin1(expected[i].field));
        QCOMPARE(column->width(), expected[i].width);
        QCOMPARE(column->isCheckBox(), expected[i].checkBox);
        QCOMPARE(view->model()->headerData(i, Qt::Horizontal).toString(), QString::fromUtf8(expected[i].caption));
    }
    // The list is read-only, selects whole rows and does not sort, so its order is the query's
    // order.
    QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
    QVERIFY(!view->isSortingEnabled());

    // The row of "Гучковъ": owner surname shown, in the collection, no duplicates.
    Query& q = data().ADOKleima;
    // locate also moves the query to the found record, whose row the model then reads.
    QVERIFY(q.locate(QStringLiteral("tText"), QStringLiteral("Гучковъ")));
    const int row = q.currentRow();
    const QAbstractItemModel* model = view->model();
    QCOMPARE(model->data(model->index(row, 1)).toString(), QStringLiteral("Гучков"));
    // tInCol 1 and tDubl 0, as written by stamp(), show as checked and unchecked.
    QCOMPARE(model->data(model->index(row, 2), Qt::CheckStateRole), QVariant(Qt::Checked));
    QCOMPARE(model->data(model->index(row, 3), Qt::CheckStateRole), QVariant(Qt::Unchecked));
    // No cell can be edited or toggled by the user.
    for (int column = 0; column < 4; ++column)
        QVERIFY(!(model->flags(model->index(row, column)) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)));
}

void tst_StampList::layout_data()
{
    QTest::addColumn<QSize>("windowSize");
    // The second size checks that the list grows with the window.
    QTest::newRow("design size") << QSize(1022, 772);
    QTest::newRow("larger") << QSize(1300, 950);
}

void tst_StampList::layout()
{
    QFETCH(QSize, windowSize);

    // QTRY_COMPARE waits until the window system applies the new size.
    window()->resize(windowSize);
    QTRY_COMPARE(window()->size(), windowSize);
    KleimaTab* tab = window()->TabSheet1();
    auto* box = find<QGroupBox>(QStringLiteral("grpKleimaList"));
    auto* filterBox = find<QGroupBox>(QStringLiteral("grpFilter"));
    QCOMPARE(box->title(), QStringLiteral("Список клейм"));
    QCOMPARE(box->x(), 0);
    // The list box sits below the filter box at the tab's left edge.
    QVERIFY(box->y() >= filterBox->geometry().bottom());
    // The list and the filter box share the left part; the details panel keeps its width on the right.
    QCOMPARE(box->width(), tab->width() - KleimaTab::kDetailsWidth);
    QCOMPARE(box->width(), filterBox->width());
    QVERIFY(box->geometry().bottom() < tab->height());
    // The box ends inside the tab, at most 10 pixels above its bottom.
    QVERIFY(box->geometry().bottom() >= tab->height() - 10);

    // The grid's rectangle in tab coordinates, comparable with the box's geometry.
    const QRect gridRect(grid()->mapTo(tab, QPoint(0, 0)), grid()->size());
    QVERIFY(box->geometry().contains(gridRect));
    // Room above the list for its buttons.
    QVERIFY(gridRect.top() - box->y() >= KleimaTab::kListButtonsHeight);
    // The grid fills the box but for up to 20 pixels of width and up to 40 pixels of height beyond
    // the button strip.
    QVERIFY(gridRect.width() > box->width() - 20);
    QVERIFY(gridRect.height() > box->height() - KleimaTab::kListButtonsHeight - 40);
}

// QTEST_MAIN creates the application and runs every private slot, each between init and cleanup.
QTEST_MAIN(tst_StampList)
#include "tst_stamplist.moc"
