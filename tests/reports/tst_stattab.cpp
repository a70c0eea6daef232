/*
 * Drives the statistics tab of the real main window against a small catalogue built in init, with
 * the window system scripted so that dialogs, errors and questions are recorded instead of shown.
 * Each test starts from a fresh catalogue, scripted window system and program, which cleanup
 * destroys in reverse order after checking that every scripted question was answered and no error
 * was shown. The tests click tabs and headers like a user, then read three places: the grids'
 * models, the data module's two statistics queries behind them, and the two count charts. The
 * counts are only taken when the tab is entered after a list tab, so tests often click tab 2,
 * change the catalogue, and click away and back.
 */
#include "DataModule.h"
#include "GridGestures.h"
#include "GridView.h"
#include "MainWindow.h"
#include "Program.h"
#include "ScriptedWindowSystem.h"
#include "ShownProgram.h"
#include "TabControl.h"
#include "TestCatalogue.h"
#include "reports/CountChart.h"
#include "catalogue/KleimaTab.h"
#include "catalogue/KleimoDetails.h"
#include "reports/StatTab.h"

#include <QGroupBox>
#include <QImage>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <algorithm>
#include <memory>

using Kind = ScriptedWindowSystem::Kind;
// A table's rows as the grid shows them: name and count.
using Rows = QList<QPair<QString, QString>>;

// The "Статистика" tab through the real window: the two counts against a
// catalogue with letter-case variants, orphans, null name parts and a blank
// patronymic; when the counts are taken again; the layout, sorting and the
// shared cell click.
class tst_StatTab : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void statements_data();
    void statements();
    void countsPerProvinceAndOwner();
    void countsAreTakenAgainOnlyAfterTheListTabs();
    void emptyCatalogueShowsTwoEmptyTables();
    void failingProvinceCountLeavesTheOwnerCountClosed();
    void gridsAndColumns();
    void layoutFollowsTheWindow();
    void cellClickShowsTheStampListsCurrentRow();
    void headerClickSorts();
    void chartsShowTheTablesCounts();
    void chartKeepsTheLargestAndSumsTheRest();
    void chartSavesAsPng();

private:
    // The accessors reach into the running program, so they are only valid between
    // startShownProgram in init and the reset in cleanup.
    TfrmMainRus* window() const { return m_program->context().frmMainRus; }
    TMyData& data() const { return *m_program->context().MyData; }
    StatTab* tab() const { return window()->TabSheet3(); }
    GridView* provinces() const { return tab()->provinceView(); }
    GridView* owners() const { return tab()->ownerView(); }
    void clickTab(int index);
    void clickHeader(GridView* grid, int section);
    static Rows shown(GridView* grid);
    static QString shownName(GridView* grid, int row);
    // Inserts a factory in country 1 and town 1 with the given province and name parts and returns
    // its id; a null QVariant leaves the column null.
    qint64 factory(const QVariant& gubernia, const QVariant& lName, const QVariant& fName, const QVariant& mName);
    // Adds count stamps for the factory, each with its own collection record, so the stamp count
    // and the record count grow together.
    void stamps(const QVariant& zavod, int count);

    std::unique_ptr<TestCatalogue> m_catalogue;
    std::unique_ptr<ScriptedWindowSystem> m_ws;
    std::unique_ptr<Program> m_program;
    // The Тверская factory, kept so that tests can add stamps to exactly one province and one
    // owner group.
    qint64 m_tverskaya = 0;
};

qint64 tst_StatTab::factory(const QVariant& gubernia, const QVariant& lName, const QVariant& fName,
                            const QVariant& mName)
{
    return m_catalogue->insert(QStringLiteral("insert into Zavod (lnkStrana, lnkGubernia, lnkGorod, tLName, tFName, "
                                              "tMName) values (1, ?, 1, ?, ?, ?)"),
                               {gubernia, lName, fName, mName});
}

void tst_StatTab::stamps(const QVariant& zavod, int count)
{
    for (int i = 0; i < count; ++i) {
        const qint64 stamp = m_catalogue->insert(
            QStringLiteral("insert into Kleima (lnkZavod, tText) values (?, ?)"),
            {zavod, QStringLiteral("Клеймо %1-%2").arg(zavod.toString()).arg(i)});
        m_catalogue->insert(QStringLiteral("insert into ItemsCol (lnkKleimo, tInCol, tDubl, tOwner) values (?, 1, 0, "
                                           "'tester')"),
                            {stamp});
    }
}

void tst_StatTab::init()
{
    m_catalogue = std::make_unique<TestCatalogue>();
    QVERIFY(m_catalogue->isValid());
    TestCatalogue& c = *m_catalogue;
    // Province ids follow insert order: 1 Московская, 2 московская, 3 Тверская, 4 Без клейм. The
    // last one never gets a factory, so it must not appear in the counts, which start from the
    // stamps.
    c.exec(QStringLiteral("insert into sprStrana (tStrana) values ('Россия');"
                          "insert into sprGorod (tGorod, lnkGubernia) values ('Клин', 1);"
                          "insert into sprGubernia (tGubernia, lnkStrana) values ('Московская', 1);"
                          "insert into sprGubernia (tGubernia, lnkStrana) values ('московская', 1);"
                          "insert into sprGubernia (tGubernia, lnkStrana) values ('Тверская', 1);"
                          "insert into sprGubernia (tGubernia, lnkStrana) values ('Без клейм', 1)"));
    // Two spellings of one province and of one owner; a blank patronymic; a province that is gone
    // and a null patronymic; no province; stamps of a factory that is gone and of none.
    stamps(factory(1, QStringLiteral("Иванов"), QStringLiteral("Иван"), QStringLiteral("Петрович")), 2);
    // Factories 1 and 2 differ only in letter case, so their 2 + 1 stamps form one province group
    // of 3 and one owner group of 3.
    stamps(factory(2, QStringLiteral("ИВАНОВ"), QStringLiteral("иван"), QStringLiteral("петрович")), 1);
    m_tverskaya = factory(3, QStringLiteral("Петров"), QStringLiteral("Пётр"), QStringLiteral(" "));
    stamps(m_tverskaya, 3);
    // Province 99 does not exist and the patronymic is null: this stamp falls into the null
    // province and the null owner name.
    stamps(factory(99, QStringLiteral("Сидоров"), QStringLiteral("Семён"), QVariant()), 1);
    stamps(factory(QVariant(), QStringLiteral("Ёлкин"), QStringLiteral("Егор"), QStringLiteral("Ильич")), 1);
    // Factory 999 does not exist: both stamps join to nothing and count under the null province
    // and the null owner. Together with the next stamp, this makes 11 stamps in all: 5 under the
    // null province and 4 under the null owner.
    stamps(999, 2);
    stamps(QVariant(), 1);

    m_ws = std::make_unique<ScriptedWindowSystem>();
    // The program starts here rather than inside each test, so every test sees the window already
    // shown, with the statistics queries still closed.
    startShownProgram(m_program, *m_ws, *m_catalogue);
}

void tst_StatTab::cleanup()
{
    if (m_ws)
        verifyEveryQuestionAnswered(*m_ws);
    // No test may end with an error message unless it clears the scripted window system first, as
    // the failing-count test does.
    if (m_ws)
        QCOMPARE(m_ws->texts(Kind::Error), QStringList());
    // The program goes first because it holds the window system and the catalogue connection.
    m_program.reset();
    m_ws.reset();
    m_catalogue.reset();
}

void tst_StatTab::clickTab(int index)
{
    // Clicks the middle of the tab's rectangle so the change goes through the tab bar's own signal
    // path, then checks that the page really changed.
    QTabBar* bar = window()->PageControl1()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    QCOMPARE(window()->PageControl1()->activePageIndex(), index);
}

void tst_StatTab::clickHeader(GridView* grid, int section)
{
    QHeaderView* header = grid->horizontalHeader();
    // Maps the section's viewport offset to the header viewport's coordinates. With scrolling, a
    // logical column index alone would miss the section.
    const QPoint centre(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
}

// Reads the model, not the database, so the rows are in the grid's current sort order; the count
// is compared as the displayed text.
Rows tst_StatTab::shown(GridView* grid)
{
    Rows rows;
    const QAbstractItemModel* model = grid->model();
    for (int row = 0; row < model->rowCount(); ++row)
        rows.append({shownName(grid, row), model->index(row, 1).data().toString()});
    return rows;
}

QString tst_StatTab::shownName(GridView* grid, int row)
{
    return grid->model()->index(row, 0).data().toString();
}

// Rows in any order, names compared without regard to letter case: which spelling of a group
// shows is the database's choice.
static Rows normalised(Rows rows)
{
    // Lowercasing the name before sorting the pairs makes both the spelling and the row order
    // irrelevant, so only groups and counts are compared.
    for (auto& row : rows)
        row.first = row.first.toLower();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// ---------------------------------------------------------------- the two counts

void tst_StatTab::statements_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("ADOQueryStat1")
        << 1
        << QStringList{"SELECT count(Kleima.idkleimo)as tCnt, sprGubernia.tGubernia",
                       "FROM (Kleima LEFT JOIN zavod ON Kleima.lnkZavod=zavod.idZavod) LEFT JOIN sprGubernia ON "
                       "sprGubernia.idGubernia=zavod.lnkGubernia group by sprGubernia.tGubernia ;"};
    QTest::newRow("ADOQueryStat2")
        << 2
        << QStringList{"SELECT count(Kleima.idkleimo)as tCnt, (Zavod.tLname + ' '+Zavod.tFname+' '+Zavod.tMname) as "
                       "tZavod",
                       "FROM Kleima LEFT JOIN zavod ON Kleima.lnkZavod=zavod.idZavod group by (Zavod.tLname + ' "
                       "'+Zavod.tFname+' '+Zavod.tMname) ;"};
}

void tst_StatTab::statements()
{
    QFETCH(int, which);
    QFETCH(QStringList, lines);

    // Row 1 feeds the province grid and row 2 the owner grid.
    const Query& query = which == 1 ? data().ADOQueryStat1 : data().ADOQueryStat2;
    QCOMPARE(query.sqlLines(), lines);
    // sqlText is the lines joined with CR LF plus a trailing CR LF: for two lines, "a\r\nb\r\n".
    QCOMPARE(query.sqlText(), lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    // Ties each grid to its query by the object name of its data source's data set.
    QCOMPARE((which == 1 ? provinces() : owners())->dataSource()->dataSet().objectName(), query.objectName());
}

void tst_StatTab::countsPerProvinceAndOwner()
{
    clickTab(2);
    // Every stamp counted once, in the catalogue or not.
    const int stampCount = m_catalogue->scalar(QStringLiteral("select count(*) from Kleima")).toInt();
    // 2 + 1 + 3 + 1 + 1 + 2 + 1 stamps from init; every stamp also has a collection record.
    QCOMPARE(stampCount, 11);

    // Null province: 1 (province 99) + 1 (no province) + 2 (factory 999) + 1 (no factory) = 5.
    // Московская: 2 + 1 from both spellings. Тверская: 3. Без клейм has no stamps and is absent.
    QCOMPARE(normalised(shown(provinces())), normalised({{QString(), "5"}, {"Московская", "3"}, {"Тверская", "3"}}));
    // The null owner name collects Сидоров, whose null patronymic makes the whole concatenation
    // null, plus the three stamps without a factory: 1 + 3 = 4.
    QCOMPARE(normalised(shown(owners())), normalised({{QString(), "4"},
                                                      {"Ёлкин Егор Ильич", "1"},
                                                      {"Иванов Иван Петрович", "3"},
                                                      {"Петров Пётр  ", "3"}}));

    // The rows read by the data module: null names for the stamps without a place or a whole name.
    const Query& stat1 = data().ADOQueryStat1;
    const Query& stat2 = data().ADOQueryStat2;
    int sum = 0;
    bool nullProvince = false;
    // Summing the counts over the query's rows checks that no stamp is counted twice or lost by
    // the joins.
    for (int row = 0; row < stat1.recordCount(); ++row) {
        sum += stat1.valueAt(row, stat1.fieldIndex(QStringLiteral("tCnt"))).toInt();
        nullProvince |= stat1.valueAt(row, stat1.fieldIndex(QStringLiteral("tGubernia"))).isNull();
    }
    QCOMPARE(sum, stampCount);
    QVERIFY(nullProvince);
    QStringList names;
    for (int row = 0; row < stat2.recordCount(); ++row) {
        const QVariant name = stat2.valueAt(row, stat2.fieldIndex(QStringLiteral("tZavod")));
        names << (name.isNull() ? QStringLiteral("<null>") : name.toString());
    }
    QVERIFY2(names.contains(QStringLiteral("<null>")), qPrintable(names.join('|')));
    // The blank patronymic: the name ends in two blanks.
    QVERIFY2(names.contains(QStringLiteral("Петров Пётр  ")), qPrintable(names.join('|')));
}

void tst_StatTab::countsAreTakenAgainOnlyAfterTheListTabs()
{
    const Rows before = {{QStringLiteral("тверская"), QStringLiteral("3")}};
    const Rows after = {{QStringLiteral("тверская"), QStringLiteral("4")}};
    const auto tverskaya = [this] {
        Rows rows;
        for (const auto& row : normalised(shown(provinces())))
            if (row.first == QStringLiteral("тверская"))
                rows << row;
        return rows;
    };
    const auto addStamp = [this] { stamps(m_tverskaya, 1); };

    // Before the tab's first visit both queries are closed and the grid has no rows.
    QVERIFY(!data().ADOQueryStat1.isOpen());
    QVERIFY(!data().ADOQueryStat2.isOpen());
    QCOMPARE(provinces()->model()->rowCount(), 0);
    clickTab(2);
    QCOMPARE(tverskaya(), before);

    // Staying, or going to "Справочники" and back, keeps the counts.
    addStamp();
    // Tab 3 is the reference lists; the query staying open there shows that only the list tabs
    // close it.
    clickTab(3);
    QVERIFY(data().ADOQueryStat1.isOpen());
    clickTab(2);
    QCOMPARE(tverskaya(), before);
    // Four owner groups: null, Ёлкин, Иванов and Петров.
    QCOMPARE(owners()->model()->rowCount(), 4);

    // A visit to either list tab closes them; the next visit counts again.
    for (const int listTab : {0, 1}) {
        // Tabs 0 and 1 are the list tabs; entering either closes both statistics queries and
        // empties the grid.
        clickTab(listTab);
        QVERIFY(!data().ADOQueryStat1.isOpen());
        QVERIFY(!data().ADOQueryStat2.isOpen());
        QCOMPARE(provinces()->model()->rowCount(), 0);
        clickTab(2);
        // The db count grows by one per addStamp: 3 at the first visit, 4 after going back from
        // tab 0, and 5 after going back from tab 1, since the loop adds one stamp per pass.
        QCOMPARE(tverskaya(), (listTab == 0 ? after : Rows{{QStringLiteral("тверская"), QStringLiteral("5")}}));
        addStamp();
    }
    // Both tables are one snapshot each: the owners' count moved with the provinces'.
    QVERIFY(shown(owners()).contains({QStringLiteral("Петров Пётр  "), QStringLiteral("5")}));
}

void tst_StatTab::emptyCatalogueShowsTwoEmptyTables()
{
    // Collection records go first, then the stamps, so no record is left pointing at a deleted
    // stamp.
    m_catalogue->exec(QStringLiteral("delete from ItemsCol; delete from Kleima"));
    clickTab(2);
    // With no stamps the queries still open and simply return no rows.
    QVERIFY(data().ADOQueryStat1.isOpen());
    QVERIFY(data().ADOQueryStat2.isOpen());
    QCOMPARE(shown(provinces()), Rows());
    QCOMPARE(shown(owners()), Rows());
}

void tst_StatTab::failingProvinceCountLeavesTheOwnerCountClosed()
{
    // Only the statistics queries on this visit.
    window()->operations().RefreshSprLists = {};
    m_catalogue->exec(QStringLiteral("drop table sprGubernia"));
    clickTab(2);
    // The province query fails first, and the owner query is never opened after it, so exactly one
    // error is shown.
    QCOMPARE(m_ws->texts(Kind::Error), QStringList{QStringLiteral("no such table: sprGubernia")});
    QVERIFY(!data().ADOQueryStat1.isOpen());
    QVERIFY(!data().ADOQueryStat2.isOpen());
    // The failure does not move the user off the tab.
    QCOMPARE(window()->PageControl1()->activePageIndex(), 2);
    // Clearing the recorded calls lets cleanup's check for no errors pass.
    m_ws->clear();
}

// ---------------------------------------------------------------- the tab itself

void tst_StatTab::gridsAndColumns()
{
    struct Box {
        const char* box;
        QString caption;
        const char* grid;
        GridView* view;
        QStringList columns;
        QStringList captions;
        QStringList fields;
        QList<int> widths;
    };
    // For each box: the group box name and title, the grid container, the view, the column names,
    // captions, fields and widths in pixels.
    const QList<Box> boxes = {
        {"GroupBox3", "Статистика по губернии", "cxGrid3", provinces(), {"cxGrid3DBStatCol1", "cxGrid3DBStatCol2"},
         {"Наименование губернии", "Количество клейм"}, {"tGubernia", "tCnt"}, {329, 164}},
        {"GroupBox4", "Статистика по заводу", "cxGrid4", owners(), {"cxGrid4DBStatCol1", "cxGrid4DBStatCol2"},
         {"Наименование завода", "Количество клейм"}, {"tZavod", "tCnt"}, {361, 115}},
    };
    clickTab(2);
    for (const Box& b : boxes) {
        auto* box = tab()->findChild<QGroupBox*>(QString::fromLatin1(b.box));
        QVERIFY(box);
        QCOMPARE(box->title(), b.caption);
        QCOMPARE(box->parentWidget(), static_cast<QWidget*>(tab()));
        QWidget* grid = box->findChild<QWidget*>(QString::fromLatin1(b.grid));
        QVERIFY(grid);
        QCOMPARE(b.view->parentWidget(), grid);
        QCOMPARE(b.view->columns().size(), b.columns.size());
        for (int i = 0; i < b.columns.size(); ++i) {
            const GridColumn* column = b.view->columns().at(i);
            QCOMPARE(column->objectName(), b.columns.at(i));
            QCOMPARE(column->caption(), b.captions.at(i));
            QCOMPARE(b.view->model()->headerData(i, Qt::Horizontal).toString(), b.captions.at(i));
            QCOMPARE(column->field(), b.fields.at(i));
            QCOMPARE(column->width(), b.widths.at(i));
            QCOMPARE(b.view->columnWidth(i), b.widths.at(i));
        }
        // Read-only, whole rows.
        QCOMPARE(b.view->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(b.view->selectionBehavior(), QAbstractItemView::SelectRows);
        // Row 0 exists because the tab was visited above.
        const QModelIndex cell = b.view->model()->index(0, 0);
        QVERIFY(!(b.view->model()->flags(cell) & Qt::ItemIsEditable));
        b.view->setFocus();
        // F2 and a double click are the two usual ways to start editing; the check below shows
        // that neither opened a line editor in the viewport.
        QTest::keyClick(b.view, Qt::Key_F2);
        GridGestures::doubleClickRow(b.view, 0);
        QVERIFY(b.view->viewport()->findChildren<QLineEdit*>().isEmpty());
    }
}

void tst_StatTab::layoutFollowsTheWindow()
{
    clickTab(2);
    auto* left = tab()->findChild<QGroupBox*>(QStringLiteral("GroupBox3"));
    auto* right = tab()->findChild<QGroupBox*>(QStringLiteral("GroupBox4"));
    // The starting window size fixes the expected box geometry. The boxes overlap by one pixel, at
    // x 512 and 513.
    QCOMPARE(window()->size(), QSize(1022, 772));
    QCOMPARE(left->geometry(), QRect(0, 0, 513, tab()->height()));
    QCOMPARE(right->geometry(), QRect(512, 0, 497, tab()->height()));

    // The distance from the right box's right edge to the tab's right edge, which a resize must
    // keep.
    const int gap = tab()->width() - right->geometry().right();
    window()->resize(1300, 950);
    QTRY_COMPARE(window()->size(), QSize(1300, 950));
    QTRY_COMPARE(left->height(), tab()->height());
    // Left edges stay; the right box keeps its distance from the tab's right edge; the left box
    // stays clear of the right one, so both grids and their scroll bars stay in sight.
    QCOMPARE(left->geometry(), QRect(0, 0, 513, tab()->height()));
    // The window grew by 1300 − 1022 = 278 pixels in width, and the right box takes all of it, so
    // its width becomes 497 + 278 = 775.
    QCOMPARE(right->geometry(), QRect(512, 0, 497 + 278, tab()->height()));
    QCOMPARE(tab()->width() - right->geometry().right(), gap);
    for (GridView* view : {provinces(), owners()}) {
        const QRect inBox(view->mapTo(view->parentWidget()->parentWidget(), QPoint()), view->size());
        // The grandparent is the group box: the grid plus its scroll bars must lie entirely inside
        // it.
        QVERIFY(view->parentWidget()->parentWidget()->rect().contains(inBox));
        // The table takes most of its box; its chart sits below it.
        QVERIFY(view->height() > (950 - 300) / 2);
    }
    // The province grid's right edge may touch the right box by at most one pixel, the overlap of
    // the two boxes.
    QVERIFY(provinces()->mapTo(tab(), QPoint(provinces()->width(), 0)).x() <= right->x() + 1);
}

void tst_StatTab::cellClickShowsTheStampListsCurrentRow()
{
    QLineEdit* stampText = window()->TabSheet1()->details()->KleimoText;
    Query& stampList = data().ADOKleima;
    // At least three stamps, because the loop below moves the stamp list to rows 1 and 2.
    QVERIFY(stampList.recordCount() > 2);
    const auto textAt = [&stampList](int row) {
        return stampList.valueAt(row, stampList.fieldIndex(QStringLiteral("tText"))).toString();
    };
    QCOMPARE(stampText->text(), textAt(0));

    clickTab(2);
    const Rows counts = shown(provinces());
    int shownRow = 0;
    // Row 2 for the province grid, row 1 for the owner grid; shownRow keeps the row whose text the
    // details last showed.
    for (const auto& [grid, row] : {std::pair{provinces(), 2}, std::pair{owners(), 1}}) {
        // The stamp list moved on without showing it; a click on either table shows that row.
        stampList.setCurrentRow(row);
        QCOMPARE(stampText->text(), textAt(shownRow));
        GridGestures::clickRow(grid, 1);
        QCOMPARE(stampText->text(), textAt(row));
        QCOMPARE(grid->focusedRow(), 1);
        shownRow = row;
    }
    // The statistics themselves stay as they were.
    QCOMPARE(shown(provinces()), counts);
    QVERIFY(data().ADOQueryStat1.isOpen());
}

void tst_StatTab::headerClickSorts()
{
    clickTab(2);
    GridView* grid = provinces();
    const Rows databaseOrder = shown(grid);
    // -1 means no header has been clicked yet, so the rows are in the order the database returned
    // them.
    QCOMPARE(grid->horizontalHeader()->sortIndicatorSection(), -1);

    // Focus the "Тверская" row; it stays focused through the sorting.
    int tverskaya = -1;
    for (int row = 0; row < databaseOrder.size(); ++row)
        if (databaseOrder.at(row).first == QStringLiteral("Тверская"))
            tverskaya = row;
    QVERIFY(tverskaya >= 0);
    // Focusing a row by click sets both the focused row and the current index, which sorting must
    // carry along.
    GridGestures::clickRow(grid, tverskaya);

    // The first click sorts up, the second down.
    clickHeader(grid, 1);
    QCOMPARE(grid->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    const Rows ascending = shown(grid);
    QList<int> counts;
    for (const auto& row : ascending)
        counts << row.second.toInt();
    QVERIFY(std::is_sorted(counts.begin(), counts.end()));
    // Sorting only reorders the rows: the same groups and counts remain.
    QCOMPARE(normalised(ascending), normalised(databaseOrder));
    QCOMPARE(shownName(grid, grid->focusedRow()), QStringLiteral("Тверская"));
    QCOMPARE(grid->currentIndex().row(), grid->focusedRow());

    clickHeader(grid, 1);
    QCOMPARE(grid->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    counts.clear();
    for (const auto& row : shown(grid))
        counts << row.second.toInt();
    QVERIFY(std::is_sorted(counts.rbegin(), counts.rend()));
    QCOMPARE(shownName(grid, grid->focusedRow()), QStringLiteral("Тверская"));

    // By name: the empty name, then alphabetical without regard to letter case.
    clickHeader(grid, 0);
    QCOMPARE(grid->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    // In ascending name order the null province sorts first as an empty name.
    QCOMPARE(shownName(grid, 0), QString());
    QCOMPARE(shownName(grid, 1).toLower(), QStringLiteral("московская"));
    QCOMPARE(shownName(grid, 2), QStringLiteral("Тверская"));

    // Counted again after a visit to "Клейма", the new snapshot comes sorted and starts on its first row.
    m_catalogue->exec(QStringLiteral("insert into sprGubernia (tGubernia, lnkStrana) values ('Архангельская', 1)"));
    stamps(factory(5, QStringLiteral("Ушаков"), QStringLiteral("Ефим"), QStringLiteral("Ильич")), 1);
    clickTab(0);
    clickTab(2);
    // Archangel is province 5, so the new factory's stamp makes four groups. The column 0
    // ascending sort is still in force, so Архангельская comes right after the empty name.
    QCOMPARE(grid->model()->rowCount(), 4);
    QCOMPARE(shownName(grid, 0), QString());
    QCOMPARE(shownName(grid, 1), QStringLiteral("Архангельская"));
    QCOMPARE(shownName(grid, 3), QStringLiteral("Тверская"));
    // A new snapshot resets both the grid's focus and the query's current row to the first row.
    QCOMPARE(grid->focusedRow(), 0);
    QCOMPARE(data().ADOQueryStat1.currentRow(), 0);

    // The other table keeps the database's order until its own header is clicked.
    QCOMPARE(owners()->horizontalHeader()->sortIndicatorSection(), -1);
}


void tst_StatTab::chartsShowTheTablesCounts()
{
    // The chart stays empty while the queries are closed.
    QVERIFY(tab()->provinceChart()->bars().isEmpty()); // closed until the tab is visited
    clickTab(2);
    using Bars = QList<QPair<QString, qint64>>;
    // The same counts as the tables, largest first; nothing else read.
    QCOMPARE(tab()->provinceChart()->bars().first().second, 5);
    // The province bars add up to the 11 stamps, the same total as the table.
    qint64 provinceSum = 0;
    for (const auto& bar : tab()->provinceChart()->bars())
        provinceSum += bar.second;
    QCOMPARE(provinceSum, 11);
    const Bars ownerBars = tab()->ownerChart()->bars();
    QCOMPARE(ownerBars.size(), 4);
    // The first owner bar is the null group of 4. Ёлкин's 1 is the smallest count and comes last;
    // the two groups of 3 lie between.
    QCOMPARE(ownerBars.first().second, 4);
    QCOMPARE(ownerBars.last(), (QPair<QString, qint64>{QStringLiteral("Ёлкин Егор Ильич"), 1}));
    // Sorting a table reorders its rows, not its chart.
    clickHeader(owners(), 0);
    QCOMPARE(tab()->ownerChart()->bars(), ownerBars);
    // Below its table, inside the same box.
    auto* box = tab()->findChild<QGroupBox*>(QStringLiteral("GroupBox4"));
    QCOMPARE(tab()->ownerChart()->parentWidget(), box);
    QVERIFY(tab()->ownerChart()->isVisible());
    // The chart's top must be at or below the grid's bottom edge in box coordinates.
    QVERIFY(tab()->ownerChart()->y() >= owners()->mapTo(box, QPoint(0, owners()->height())).y());
}

void tst_StatTab::chartKeepsTheLargestAndSumsTheRest()
{
    QList<QPair<QString, qint64>> rows;
    // Rows 5, 10, 15, 20 and 25 count 100; every other row counts its own number, from 1 to 24.
    for (int i = 1; i <= 25; ++i)
        rows.append({QStringLiteral("Губерния %1").arg(i), i % 5 == 0 ? 100 : i});
    const auto bars = CountChart::barsFor(rows);
    // 25 rows, minus the five smallest folded into one bar, leave 20 named bars; with "прочие"
    // that makes kShownBars + 1 in total.
    QCOMPARE(bars.size(), CountChart::kShownBars + 1);
    // The five hundreds first, in the rows' order, then the rest by size.
    QCOMPARE(bars.at(0), (QPair<QString, qint64>{QStringLiteral("Губерния 5"), 100}));
    QCOMPARE(bars.at(4), (QPair<QString, qint64>{QStringLiteral("Губерния 25"), 100}));
    QCOMPARE(bars.at(5), (QPair<QString, qint64>{QStringLiteral("Губерния 24"), 24}));
    // Left out: the five smallest (1, 2, 3, 4 and 6): "прочие" holds their sum.
    QCOMPARE(bars.last(), (QPair<QString, qint64>{QStringLiteral("прочие"), 1 + 2 + 3 + 4 + 6}));
    // With only three rows nothing is folded and no "прочие" bar is added.
    QCOMPARE(CountChart::barsFor(rows.mid(0, 3)).size(), 3);
}

void tst_StatTab::chartSavesAsPng()
{
    clickTab(2);
    const QString path = m_catalogue->folder() + QStringLiteral("/диаграмма.png");
    // The queued answer is the path the save dialog returns when saveAsPngAsked asks for a file
    // name.
    m_ws->queueSaveFile(path);
    tab()->provinceChart()->saveAsPngAsked();
    QImage saved;
    QVERIFY(saved.load(path, "PNG"));
    // The image is saved at device pixels, so its size is the widget size scaled by the device
    // pixel ratio.
    QCOMPARE(saved.size(), tab()->provinceChart()->size() * tab()->provinceChart()->devicePixelRatioF());
    // A folder that is not there: a clear message, nothing written.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             tab()->provinceChart()->saveAsPng(m_catalogue->folder() + QStringLiteral("/нет/x.png")));
}

QTEST_MAIN(tst_StatTab)
#include "tst_stattab.moc"
