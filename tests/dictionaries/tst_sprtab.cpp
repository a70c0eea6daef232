/*
 * Drives the dictionaries tab of the main window the way a user would: tab-bar clicks, row clicks,
 * key presses and button clicks, against a scripted window system that answers the dialogs and
 * questions the clicks open. Each result is checked three ways: the state of the three linked
 * datasets and their grids, the dictionary tables read back with plain SQL through the test
 * catalogue, and the statements captured by a statement log on the data module's connection. init
 * builds a fresh catalogue with three countries, four provinces, four cities and one factory, then
 * starts the shown program on it. cleanup requires that no error text was shown and that every
 * queued answer was used. A test that expects a dialog or question queues its answer before the
 * click that opens it.
 */
#include "ChoiceList.h"
#include "DataModule.h"
#include "GridGestures.h"
#include "GridView.h"
#include "MainWindow.h"
#include "Program.h"
#include "ScriptedWindowSystem.h"
#include "ShownProgram.h"
#include "StatementLog.h"
#include "TabControl.h"
#include "TestCatalogue.h"
#include "dialogs/FrmNewValue.h"
#include "dictionaries/SprBox.h"
#include "dictionaries/SprTab.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <memory>

using Kind = ScriptedWindowSystem::Kind;
using Answer = WindowSystem::Answer;

// The "Справочники" tab used through the real window: the chain of the three
// lists, clicks against keyboard moves, and add, edit and delete of each
// dictionary with the statements they send, the lists and choice lists
// afterwards, and the catalogue checked with plain SQL.
class tst_SprTab : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controls_data();
    void controls();
    void enteringTheTab_data();
    void enteringTheTab();
    void leavingTheTabShowsEverything_data();
    void leavingTheTabShowsEverything();
    void clicksNarrowKeyboardMovesDoNot();
    void showAllThenAdd();
    void keyboardSelectionTakesTheNewEntry_data();
    void keyboardSelectionTakesTheNewEntry();
    void commands_data();
    void commands();
    void cancelledCommandsChangeNothing_data();
    void cancelledCommandsChangeNothing();
    void firstCountryIntoAnEmptyTable();
    void failingStatementUndoesTheCommand_data();
    void failingStatementUndoesTheCommand();
    void commandWithoutCurrentEntry_data();
    void commandWithoutCurrentEntry();

private:
    // All lookups in find() search the children of this window, so every object name used below
    // must belong to it.
    TfrmMainRus* window() const { return m_program->context().frmMainRus; }
    TMyData& data() const { return *m_program->context().MyData; }
    SprTab* tab() const { return window()->TabSheet4(); }
    // Levels are 0 countries, 1 provinces and 2 cities, the same order dataset(), kPlaceWords and
    // the controls rows use.
    GridView* view(int level) const { return tab()->box(level)->view(); }
    const Query& dataset(int level) const;
    // A missing object name aborts the whole run through qFatal instead of returning null to a
    // caller that would dereference it.
    template <typename T> T* find(const QString& name) const
    {
        T* found = window()->findChild<T*>(name);
        if (!found)
            qFatal("no %s", qPrintable(name));
        return found;
    }

    // The user's gestures.
    void switchTab(int index);
    // Index 3 is this tab; leavingTheTabShowsEverything uses 0 to 2 as the other tabs.
    void enterTab() { switchTab(3); }
    void click(const QString& buttonName);
    void clickRow(int level, int row);
    void pressKey(int level, Qt::Key key);
    // What the user does in the value entry dialog; what it showed on opening lands in m_dialogShowed.
    void answerNewValue(const QString& typed, bool ok = true);

    // A list as the user sees it: its statement, then its names with the
    // current one marked by a leading '*'; or just "closed".
    QStringList listState(int level) const;
    QList<QStringList> listStates() const { return {listState(0), listState(1), listState(2)}; }
    // One dictionary table, "key name" or "key name/parent key" in key order.
    QString table(int level) const;
    QStringList tables() const { return {table(0), table(1), table(2)}; }
    // The choice lists of one dictionary: the stamp filter's, then the factory editor's.
    QList<QStringList> choiceLists(int level) const;

    // Created in this order by init; cleanup drops the log first and destroys the program before
    // the window system and the catalogue it was started on.
    std::unique_ptr<TestCatalogue> m_catalogue;
    std::unique_ptr<ScriptedWindowSystem> m_ws;
    std::unique_ptr<Program> m_program;
    std::unique_ptr<StatementLog> m_log;
    // Cleared in init, so a test in which no dialog opens compares against an empty string.
    QString m_dialogShowed;
};

namespace {

// The countries' statement before their first full reset; after one, they read kAllCountries.
const QString kCountriesAtStart = QStringLiteral("select idStrana,tStrana from sprStrana");
const QString kAllCountries = QStringLiteral("select * from sprStrana");
const QString kAllProvinces = QStringLiteral("select * from sprGubernia");
const QString kAllCities = QStringLiteral("select * from sprGorod");
const QStringList kClosed = {QStringLiteral("closed")};

// Keys as a fresh file gives them to the seed rows in init, in table()'s format.
const QString kStranaTable = QStringLiteral("1 Россия, 2 Польша, 3 Пруссия");
const QString kGuberniaTable = QStringLiteral("1 Московская/1, 2 Тверская/1, 3 Варшавская/2, 4 Виленская/2");
const QString kGorodTable = QStringLiteral("1 Москва/1, 2 Клин/1, 3 Тверь/2, 4 Варшава/3");

// The information texts shown when a command needs a current entry that its list does not have.
const QString kSelectCountry = QStringLiteral("Выберите страну в списке стран");
const QString kSelectProvince = QStringLiteral("Выберите губернию в списке губерний");
const QString kSelectCity = QStringLiteral("Выберите город в списке городов");
const QString kDeleteCaption = QStringLiteral("Подтверждение удаления..");

// For example provincesOf(2) gives "select * from sprGubernia where lnkStrana=2", the statement of
// a list narrowed to Польша.
QString provincesOf(int country)
{
    return QStringLiteral("select * from sprGubernia where lnkStrana=%1").arg(country);
}

QString citiesOf(int province)
{
    return QStringLiteral("select * from sprGorod where lnkGubernia=%1").arg(province);
}

// Builds the form listState returns: the statement first, then the names with a leading '*' on the
// current one.
QStringList shows(const QString& statement, const QStringList& names)
{
    return QStringList{statement} + names;
}

// Two copies each because a refill of one dictionary runs the same statement for both of its
// choice lists; commands compares the refills against these in order.
const QStringList kFillStrana(2, QStringLiteral("select idStrana,tStrana from sprStrana order by tStrana asc"));
const QStringList kFillGubernia(2,
                                QStringLiteral("select idGubernia,tGubernia from sprGubernia order by tGubernia asc"));
const QStringList kFillGorod(2, QStringLiteral("select idGorod,tGorod from sprGorod order by tGorod asc"));

// Indexed by level; the words build the table names spr<Word>, the columns id<Word> and t<Word>,
// the button names and the choice list names.
const char* const kPlaceWords[] = {"Strana", "Gubernia", "Gorod"};

} // namespace

void tst_SprTab::init()
{
    m_catalogue = std::make_unique<TestCatalogue>();
    // A new catalogue per test, so the autoincrement keys start again at 1.
    QVERIFY(m_catalogue->isValid());
    // The fixture's settings file (a registered user, the design widths) stays: the columns open at those widths.
    const TestCatalogue& c = *m_catalogue;
    // A fresh file gives the keys 1, 2, ... in this order; the expectations below name them.
    for (const char* name : {"Россия", "Польша", "Пруссия"})
        c.insert(QStringLiteral("insert into sprStrana (tStrana) values (?)"), {QString::fromUtf8(name)});
    // Московская and Тверская belong to Россия (1), Варшавская and Виленская to Польша (2);
    // Пруссия (3) gets none.
    const QList<std::pair<const char*, int>> provinces = {
        {"Московская", 1}, {"Тверская", 1}, {"Варшавская", 2}, {"Виленская", 2}};
    for (const auto& [name, country] : provinces)
        c.insert(QStringLiteral("insert into sprGubernia (tGubernia, lnkStrana) values (?, ?)"),
                 {QString::fromUtf8(name), country});
    // Province 4, Виленская, gets no city, which clicksNarrowKeyboardMovesDoNot relies on.
    const QList<std::pair<const char*, int>> cities = {{"Москва", 1}, {"Клин", 1}, {"Тверь", 2}, {"Варшава", 3}};
    for (const auto& [name, province] : cities)
        c.insert(QStringLiteral("insert into sprGorod (tGorod, lnkGubernia) values (?, ?)"),
                 {QString::fromUtf8(name), province});
    // Confirms the seed produced exactly the keys the constants name, before any expectation
    // depends on them.
    QCOMPARE(tables(), QStringList({kStranaTable, kGuberniaTable, kGorodTable}));
    // A factory in Клин: deletions in the dictionaries leave its links alone.
    c.insert(QStringLiteral("insert into Zavod (lnkStrana, lnkGubernia, lnkGorod, tLName) values (1, 1, 2, 'Гучков')"));

    m_ws = std::make_unique<ScriptedWindowSystem>();
    startShownProgram(m_program, *m_ws, *m_catalogue);
    // A failed start leaves no data module, so the log below must not be built.
    if (QTest::currentTestFailed())
        return;
    // Attached only after start, so the program's startup statements never reach it.
    m_log = std::make_unique<StatementLog>(data().ADOConnection);
    m_dialogShowed.clear();
}

void tst_SprTab::cleanup()
{
    // First, so that a failed check below cannot leave the trace on a connection that goes.
    m_log.reset();
    // m_ws is null when the catalogue check in init failed before it was made.
    if (m_ws) {
        // Any error shown during a test fails it; failingStatementUndoesTheCommand clears its
        // calls because it expects one.
        QCOMPARE(m_ws->texts(Kind::Error), QStringList());
        verifyEveryQuestionAnswered(*m_ws);
    }
    m_program.reset();
    m_ws.reset();
    m_catalogue.reset();
}

// ---------------------------------------------------------------- helpers

const Query& tst_SprTab::dataset(int level) const
{
    // No bounds check: level must be 0, 1 or 2.
    const Query* sets[] = {&data().ADOStrana, &data().ADOGubernia, &data().ADOGorod};
    return *sets[level];
}

void tst_SprTab::switchTab(int index)
{
    // Clicking the centre of the tab's rectangle changes the page as a user's click does, rather
    // than setting the index directly.
    QTabBar* bar = window()->PageControl1()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    QCOMPARE(window()->PageControl1()->activePageIndex(), index);
}

void tst_SprTab::click(const QString& buttonName)
{
    QAbstractButton* button = find<QAbstractButton>(buttonName);
    // Refuses a hidden or disabled button, since clicking one would do nothing and the checks
    // after it would test the unchanged state.
    QVERIFY2(button->isVisible() && button->isEnabled(), qPrintable(buttonName));
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

void tst_SprTab::clickRow(int level, int row)
{
    // A row past the model's end would click nothing and leave the lists as they were.
    QVERIFY(row < view(level)->model()->rowCount());
    GridGestures::clickRow(view(level), row);
}

void tst_SprTab::pressKey(int level, Qt::Key key)
{
    // The grid needs the focus first, or the key goes to whatever widget holds it.
    view(level)->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(view(level), key);
}

void tst_SprTab::answerNewValue(const QString& typed, bool ok)
{
    // The callback confirms the dialog is the program's own value form, records the text it opened
    // with, types over it and presses OK or Cancel.
    m_ws->queueDialog([this, typed, ok](QDialog& dialog) {
        auto& form = static_cast<TfrmNewValue&>(dialog);
        QCOMPARE(&form, m_program->context().frmNewValue);
        m_dialogShowed = form.fldValue->text();
        form.fldValue->setText(typed);
        (ok ? form.btnOK : form.btnCancel)->click();
    });
}

QStringList tst_SprTab::listState(int level) const
{
    const Query& q = dataset(level);
    const GridView* grid = view(level);
    // A closed dataset counts as "closed" only if its grid is empty too; a grid still showing rows
    // reports that instead, so the mismatch shows in the comparison.
    if (!q.isOpen())
        return grid->model()->rowCount() == 0 ? kClosed : QStringList{QStringLiteral("closed but rows shown")};
    // The comparisons use the query's SQL text without its last two characters.
    QStringList state{q.sqlText().chopped(2)};
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        const QString name = grid->model()->index(row, 0).data().toString();
        // The star follows the dataset's current row, not the grid's.
        state << (row == q.currentRow() ? QLatin1Char('*') + name : name);
    }
    // A grid whose current row has drifted from the dataset's adds a note to the state; with no
    // records the grid's row is not compared.
    if (q.recordCount() > 0 && grid->currentIndex().row() != q.currentRow())
        state << QStringLiteral("grid on row %1").arg(grid->currentIndex().row());
    return state;
}

QString tst_SprTab::table(int level) const
{
    // For level 1 this gives "select idGubernia, tGubernia, lnkStrana from sprGubernia order by
    // idGubernia"; level 0 selects null as a third column, which is not read.
    const QString kind = QString::fromLatin1(kPlaceWords[level]);
    const QString parent = level == 0   ? QStringLiteral("null")
                           : level == 1 ? QStringLiteral("lnkStrana")
                                        : QStringLiteral("lnkGubernia");
    QStringList entries;
    for (const QVariantList& row :
         m_catalogue->rows(QStringLiteral("select id%1, t%1, %2 from spr%1 order by id%1").arg(kind, parent))) {
        // A province row (3, Варшавская, 2) becomes "3 Варшавская/2".
        QString entry = row.at(0).toString() + QLatin1Char(' ') + row.at(1).toString();
        if (level > 0)
            entry += QLatin1Char('/') + row.at(2).toString();
        entries << entry;
    }
    return entries.join(QStringLiteral(", "));
}

QList<QStringList> tst_SprTab::choiceLists(int level) const
{
    const QString kind = QString::fromLatin1(kPlaceWords[level]);
    QList<QStringList> lists;
    // For level 2 these are cbFilterGorod and then ZavodGorod.
    for (const QString& name : {QStringLiteral("cbFilter") + kind, QStringLiteral("Zavod") + kind}) {
        const ChoiceList* list = find<ChoiceList>(name);
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        lists << items;
    }
    return lists;
}

// ---------------------------------------------------------------- the tab's controls

void tst_SprTab::controls_data()
{
    QTest::addColumn<int>("level");
    // Index 8 is empty for the countries, which have no "Показать все" button.
    QTest::addColumn<QStringList>("names"); // box, grid, view, column, tool bar, add, delete, edit, "Показать все"
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("columnCaption");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("width");
    const auto row = [](const char* name, int level, const QStringList& names, const QString& title,
                        const QString& columnCaption, const QString& field, int width) {
        QTest::newRow(name) << level << names << title << columnCaption << field << width;
    };

    // The widths are the ones the fixture's settings file stores for these column names.
    row("countries", 0,
        {"gbSprStrana", "cxGrid5", "cxGridDBTableView4", "cxGrid5DBSprCol1", "ToolBar1", "btnSprAddStrana",
         "btnSprDelStrana", "btnSprEditStrana", QString()},
        "Страны", "Наименование страны", "tStrana", 309);
    row("provinces", 1,
        {"gbSprGubernia", "cxGrid6", "cxGridDBTableView5", "cxGrid6DBSprCol1", "ToolBar3", "btnSprAddGubernia",
         "btnSprDelGubernia", "btnSprEditGubernia", "btnShowAllGubernia"},
        "Губернии", "Наименование губернии", "tGubernia", 351);
    row("cities", 2,
        {"gbSprGorod", "cxGrid7", "cxGridDBTableView6", "cxGrid7DBSprCol1", "ToolBar4", "btnSprAddGorod",
         "btnSprDelGorod", "btnSprEditGorod", "btnShowAllGorod"},
        "Города/Уезды", "Наименование города", "tGorod", 311);
}

void tst_SprTab::controls()
{
    QFETCH(int, level);
    QFETCH(QStringList, names);
    QFETCH(QString, title);
    QFETCH(QString, columnCaption);
    QFETCH(QString, field);
    QFETCH(int, width);

    // The checks walk the hierarchy downward: box in the tab, grid in the box, view in the grid,
    // and that view is the level's and bound to the level's data source.
    enterTab();
    auto* box = find<QGroupBox>(names[0]);
    QCOMPARE(box->parentWidget(), tab());
    QCOMPARE(box->title(), title);
    QWidget* grid = find<QWidget>(names[1]);
    QVERIFY(box->isAncestorOf(grid));
    auto* gridView = find<GridView>(names[2]);
    QVERIFY(grid->isAncestorOf(gridView));
    QCOMPARE(gridView, view(level));
    const DataSource* sources[] = {&data().DSStrana, &data().DSGubernia, &data().DSGorod};
    QCOMPARE(gridView->dataSource(), sources[level]);

    // One column, found by the name the settings file stores its width under.
    QCOMPARE(gridView->columns().size(), 1);
    GridColumn* column = find<GridColumn>(names[3]);
    QCOMPARE(gridView->columns().first(), column);
    QCOMPARE(column->caption(), columnCaption);
    QCOMPARE(column->field(), field);
    QCOMPARE(column->width(), width);
    QCOMPARE(gridView->model()->headerData(0, Qt::Horizontal).toString(), columnCaption);

    auto* toolBar = find<QToolBar>(names[4]);
    QVERIFY(box->isAncestorOf(toolBar));
    const QStringList captions = {QStringLiteral("Добавить"), QStringLiteral("Удалить"), QStringLiteral("Изменить")};
    // Names 5 to 7 are add, delete and edit, matching the captions in order.
    for (int i = 0; i < 3; ++i) {
        auto* button = find<QToolButton>(names[5 + i]);
        QVERIFY(toolBar->isAncestorOf(button));
        QCOMPARE(button->text(), captions[i]);
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextOnly);
        QVERIFY(button->isVisible());
    }
    // With no name given, the box must hold no push button at all.
    if (names[8].isEmpty()) {
        QVERIFY(box->findChildren<QPushButton*>().isEmpty());
    } else {
        auto* showAll = find<QPushButton>(names[8]);
        QVERIFY(box->isAncestorOf(showAll));
        QCOMPARE(showAll->text(), QStringLiteral("Показать все"));
        QVERIFY(showAll->isVisible());
        // Below the grid.
        QVERIFY(showAll->mapTo(box, QPoint(0, 0)).y() >= grid->mapTo(box, QPoint(0, grid->height())).y());
    }
}

// ---------------------------------------------------------------- the chain

void tst_SprTab::enteringTheTab_data()
{
    QTest::addColumn<QString>("setup");
    // Each index is clicked in turn, so {3, 0, 3} enters, leaves and re-enters this tab.
    QTest::addColumn<QList<int>>("visits"); // the tabs made active, the last one this tab
    QTest::addColumn<QStringList>("countries");
    QTest::addColumn<QStringList>("provinces");
    QTest::addColumn<QStringList>("cities");

    // Entering makes the first country current and narrows the provinces to it and the cities to
    // its first province.
    const QStringList allCountries = {"*Россия", "Польша", "Пруссия"};
    const QStringList russia = shows(provincesOf(1), {"*Московская", "Тверская"});
    const QStringList moscowProvince = shows(citiesOf(1), {"*Москва", "Клин"});

    // The countries keep the data module's statement until the first full reset.
    QTest::newRow("country 1, straight from the first tab")
        << QString() << QList<int>{3} << shows(kCountriesAtStart, allCountries) << russia << moscowProvince;
    QTest::newRow("country 1, after another tab")
        << QString() << QList<int>{1, 3} << shows(kAllCountries, allCountries) << russia << moscowProvince;
    QTest::newRow("country 1, second visit")
        << QString() << QList<int>{3, 0, 3} << shows(kAllCountries, allCountries) << russia << moscowProvince;
    // With Россия gone, Польша is first, so its first province Варшавская (3) narrows the cities
    // to Варшава.
    QTest::newRow("no country 1: the first one")
        << "delete from sprStrana where idStrana = 1" << QList<int>{3}
        << shows(kCountriesAtStart, {"*Польша", "Пруссия"}) << shows(provincesOf(2), {"*Варшавская", "Виленская"})
        << shows(citiesOf(3), {"*Варшава"});
    // The province list opens narrowed and empty, and with no current province the cities close.
    QTest::newRow("country 1 without provinces")
        << "delete from sprGubernia where lnkStrana = 1" << QList<int>{3} << shows(kCountriesAtStart, allCountries)
        << shows(provincesOf(1), {}) << kClosed;
    QTest::newRow("first province without cities")
        << "delete from sprGorod where lnkGubernia = 1" << QList<int>{3} << shows(kCountriesAtStart, allCountries)
        << russia << shows(citiesOf(1), {});
    // With no country the provinces close and the cities keep what they showed.
    QTest::newRow("no countries, straight from the first tab")
        << "delete from sprStrana" << QList<int>{3} << shows(kCountriesAtStart, {}) << kClosed << kClosed;
    // Leaving for tab 2 first shows every city; entering with no country closes only the
    // provinces.
    QTest::newRow("no countries, after another tab")
        << "delete from sprStrana" << QList<int>{2, 3} << shows(kAllCountries, {}) << kClosed
        << shows(kAllCities, {"*Москва", "Клин", "Тверь", "Варшава"});
}

void tst_SprTab::enteringTheTab()
{
    QFETCH(QString, setup);
    QFETCH(QList<int>, visits);
    QFETCH(QStringList, countries);
    QFETCH(QStringList, provinces);
    QFETCH(QStringList, cities);

    // Runs on the catalogue before any tab is entered, so the program reads the changed tables.
    if (!setup.isEmpty())
        m_catalogue->exec(setup);
    for (const int index : visits)
        switchTab(index);
    QCOMPARE(listState(0), countries);
    QCOMPARE(listState(1), provinces);
    QCOMPARE(listState(2), cities);
    // Entering the tab opens no dialog, question or message.
    QVERIFY(m_ws->calls.isEmpty());
}

void tst_SprTab::leavingTheTabShowsEverything_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("Клейма") << 0;
    QTest::newRow("Заводы") << 1;
    QTest::newRow("Статистика") << 2;
}

void tst_SprTab::leavingTheTabShowsEverything()
{
    QFETCH(int, index);

    // Clicking Польша and then Виленская narrows all three lists before the tab is left.
    enterTab();
    clickRow(0, 1);
    clickRow(1, 1);
    switchTab(index);
    // Leaving resets every list to its whole table with the first row current, whatever was chosen
    // before.
    QCOMPARE(listStates(),
             QList<QStringList>({shows(kAllCountries, {"*Россия", "Польша", "Пруссия"}),
                                 shows(kAllProvinces, {"*Московская", "Тверская", "Варшавская", "Виленская"}),
                                 shows(kAllCities, {"*Москва", "Клин", "Тверь", "Варшава"})}));
}

void tst_SprTab::clicksNarrowKeyboardMovesDoNot()
{
    enterTab();
    const QStringList russia = shows(provincesOf(1), {"*Московская", "Тверская"});
    const QStringList moscowProvince = shows(citiesOf(1), {"*Москва", "Клин"});

    // A keyboard move changes the current country only.
    pressKey(0, Qt::Key_Down);
    QCOMPARE(listStates(),
             QList<QStringList>({shows(kCountriesAtStart, {"Россия", "*Польша", "Пруссия"}), russia, moscowProvince}));

    // A click on a country narrows the provinces to it and the cities to its first province.
    clickRow(0, 1);
    const QStringList poland = shows(provincesOf(2), {"*Варшавская", "Виленская"});
    QCOMPARE(listStates(), QList<QStringList>({shows(kCountriesAtStart, {"Россия", "*Польша", "Пруссия"}), poland,
                                               shows(citiesOf(3), {"*Варшава"})}));

    // A click on a province narrows the cities alone; this one has none.
    clickRow(1, 1);
    QCOMPARE(listState(1), shows(provincesOf(2), {"Варшавская", "*Виленская"}));
    QCOMPARE(listState(2), shows(citiesOf(4), {}));
    // The key moves the province back to Варшавская, yet the cities keep province 4's statement.
    pressKey(1, Qt::Key_Up);
    QCOMPARE(listState(1), poland);
    QCOMPARE(listState(2), shows(citiesOf(4), {}));

    // Clicking the current country again narrows again.
    clickRow(0, 1);
    QCOMPARE(listState(1), poland);
    QCOMPARE(listState(2), shows(citiesOf(3), {"*Варшава"}));

    // A country without provinces: the cities close.
    clickRow(0, 2);
    QCOMPARE(listStates(), QList<QStringList>({shows(kCountriesAtStart, {"Россия", "Польша", "*Пруссия"}),
                                               shows(provincesOf(3), {}), kClosed}));

    // A click on a city changes nothing but the current city.
    clickRow(0, 0);
    clickRow(2, 1);
    QCOMPARE(listStates(), QList<QStringList>({shows(kCountriesAtStart, {"*Россия", "Польша", "Пруссия"}), russia,
                                               shows(citiesOf(1), {"Москва", "*Клин"})}));
    QVERIFY(m_ws->calls.isEmpty());
}

void tst_SprTab::showAllThenAdd()
{
    enterTab();
    // Клин is made current so the cities show whether "show all provinces" leaves them alone.
    clickRow(2, 1);
    click(QStringLiteral("btnShowAllGubernia"));
    QCOMPARE(listStates(),
             QList<QStringList>({shows(kCountriesAtStart, {"*Россия", "Польша", "Пруссия"}),
                                 shows(kAllProvinces, {"*Московская", "Тверская", "Варшавская", "Виленская"}),
                                 shows(citiesOf(1), {"Москва", "*Клин"})}));
    click(QStringLiteral("btnShowAllGorod"));
    QCOMPARE(listState(1), shows(kAllProvinces, {"*Московская", "Тверская", "Варшавская", "Виленская"}));
    QCOMPARE(listState(2), shows(kAllCities, {"*Москва", "Клин", "Тверь", "Варшава"}));

    // A province of another country is current; the new one still goes to the current country.
    clickRow(1, 2);
    QCOMPARE(listState(2), shows(citiesOf(3), {"*Варшава"}));
    answerNewValue(QStringLiteral("Калужская"));
    // The new province gets key 5 and the link 1, Россия's key, not Польша's, the country of the
    // province that was current.
    click(QStringLiteral("btnSprAddGubernia"));
    QCOMPARE(table(1), kGuberniaTable + QStringLiteral(", 5 Калужская/1"));
    // Afterwards the provinces narrow back to Россия with the new entry current, and the cities
    // narrow to its empty key 5.
    QCOMPARE(listStates(), QList<QStringList>({shows(kCountriesAtStart, {"*Россия", "Польша", "Пруссия"}),
                                               shows(provincesOf(1), {"Московская", "Тверская", "*Калужская"}),
                                               shows(citiesOf(5), {})}));
}

void tst_SprTab::keyboardSelectionTakesTheNewEntry_data()
{
    QTest::addColumn<int>("level"); // the list moved by the keyboard
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("tablesAfter");
    QTest::addColumn<QStringList>("provinces");
    QTest::addColumn<QStringList>("cities");

    QTest::newRow("province to the country moved to")
        << 0 << "btnSprAddGubernia"
        << "Люблинская" << QStringList{kStranaTable, kGuberniaTable + ", 5 Люблинская/2", kGorodTable}
        << shows(provincesOf(2), {"Варшавская", "Виленская", "*Люблинская"}) << shows(citiesOf(5), {});
    QTest::newRow("city to the province moved to")
        << 1 << "btnSprAddGorod"
        << "Торжок" << QStringList{kStranaTable, kGuberniaTable, kGorodTable + ", 5 Торжок/2"}
        << shows(provincesOf(1), {"Московская", "*Тверская"}) << shows(citiesOf(2), {"Тверь", "*Торжок"});
}

void tst_SprTab::keyboardSelectionTakesTheNewEntry()
{
    QFETCH(int, level);
    QFETCH(QString, button);
    QFETCH(QString, name);
    QFETCH(QStringList, tablesAfter);
    QFETCH(QStringList, provinces);
    QFETCH(QStringList, cities);

    enterTab();
    // Moves to Польша for level 0 and to Тверская for level 1, without a click.
    pressKey(level, Qt::Key_Down);
    // The lists below still show what the last click chose.
    QCOMPARE(listState(1), level == 0 ? shows(provincesOf(1), {"*Московская", "Тверская"})
                                      : shows(provincesOf(1), {"Московская", "*Тверская"}));
    QCOMPARE(listState(2), shows(citiesOf(1), {"*Москва", "Клин"}));

    answerNewValue(name);
    // The new entry is linked to the keyboard's choice, Польша (2) or Тверская (2), not to the
    // parent that was last clicked.
    click(button);
    QCOMPARE(tables(), tablesAfter);
    QCOMPARE(listState(1), provinces);
    QCOMPARE(listState(2), cities);
}

// ---------------------------------------------------------------- add, edit, delete

void tst_SprTab::commands_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("typed");    // the name entered; none for a delete
    QTest::addColumn<QString>("asked");    // the dialog's text on opening, or the delete question
    QTest::addColumn<QStringList>("sent"); // the command's statements, in its one transaction
    QTest::addColumn<QStringList>("tablesAfter");
    QTest::addColumn<QList<QStringList>>("listsAfter");
    const auto row = [](const char* name, const QString& setup, const QString& button, const QString& typed,
                        const QString& asked, const QStringList& sent, const QStringList& tablesAfter,
                        const QList<QStringList>& listsAfter) {
        QTest::newRow(name) << setup << button << typed << asked << sent << tablesAfter << listsAfter;
    };

    // Before each command Россия, Московская and Клин are current.
    const QStringList countries = shows(kCountriesAtStart, {"*Россия", "Польша", "Пруссия"});
    const QStringList russia = shows(provincesOf(1), {"*Московская", "Тверская"});
    // Compared byte for byte, so the case, the doubled blanks and the leading blank before select
    // are part of the expectation.
    const QStringList insertCountry = {"insert into sprstrana (tStrana) VALUES (:tStrana)",
                                       " select max(idStrana) as idStrana from sprStrana"};
    const QStringList insertCity = {"insert into sprGorod (tGorod,lnkGubernia) VALUES (:tGorod,:lnkGubernia)",
                                    " select max(idGorod) as idGorod from sprGorod"};
    const QStringList updateProvince = {"update sprgubernia set  tgubernia=:tgubernia   where idgubernia=:IDgubernia"};
    const QStringList updateCity = {"update sprGorod set  tGorod=:tGorod   where idGorod=:IDGorod"};
    const QString deleteProvince = QStringLiteral("Вы действительно хотите удалить губернию с городами?");

    // Австрия gets key 4 and becomes current; the provinces narrow to key 4 and are empty, so the
    // cities close.
    row("add country", {}, "btnSprAddStrana", "Австрия", {}, insertCountry,
        {kStranaTable + ", 4 Австрия", kGuberniaTable, kGorodTable},
        {shows(kCountriesAtStart, {"Россия", "Польша", "Пруссия", "*Австрия"}), shows(provincesOf(4), {}), kClosed});
    row("add province", {}, "btnSprAddGubernia", "Калужская", {},
        {"insert into sprGubernia (tGubernia,lnkStrana) VALUES (:tGubernia,:lnkStrana)",
         " select max(idGubernia) as idGubernia from sprGubernia"},
        {kStranaTable, kGuberniaTable + ", 5 Калужская/1", kGorodTable},
        {countries, shows(provincesOf(1), {"Московская", "Тверская", "*Калужская"}), shows(citiesOf(5), {})});
    row("add city", {}, "btnSprAddGorod", "Дмитров", {}, insertCity,
        {kStranaTable, kGuberniaTable, kGorodTable + ", 5 Дмитров/1"},
        {countries, russia, shows(citiesOf(1), {"Москва", "Клин", "*Дмитров"})});
    // A name is written as typed, blanks and repetitions included; the new entry itself becomes current.
    row("add city, a name that exists", {}, "btnSprAddGorod", "клин", {}, insertCity,
        {kStranaTable, kGuberniaTable, kGorodTable + ", 5 клин/1"},
        {countries, russia, shows(citiesOf(1), {"Москва", "Клин", "*клин"})});
    // A province named like another country's: the new one is current and narrows the cities to its own.
    row("add province, a name another country has", "update sprGubernia set tGubernia = 'Калужская' where idGubernia = 3",
        "btnSprAddGubernia", "Калужская", {},
        {"insert into sprGubernia (tGubernia,lnkStrana) VALUES (:tGubernia,:lnkStrana)",
         " select max(idGubernia) as idGubernia from sprGubernia"},
        {kStranaTable, "1 Московская/1, 2 Тверская/1, 3 Калужская/2, 4 Виленская/2, 5 Калужская/1", kGorodTable},
        {countries, shows(provincesOf(1), {"Московская", "Тверская", "*Калужская"}), shows(citiesOf(5), {})});
    // The name is a single blank, so the table shows the key, the separating blank and that blank.
    row("add country, blank name", {}, "btnSprAddStrana", " ", {}, insertCountry,
        {kStranaTable + ", 4  ", kGuberniaTable, kGorodTable},
        {shows(kCountriesAtStart, {"Россия", "Польша", "Пруссия", "* "}), shows(provincesOf(4), {}), kClosed});

    // For an edit, the dialog opens with the current name, here Россия.
    row("edit country", {}, "btnSprEditStrana", "Российская империя", "Россия",
        {"update sprstrana set  tStrana=:tStrana   where idStrana=:IDStrana"},
        {"1 Российская империя, 2 Польша, 3 Пруссия", kGuberniaTable, kGorodTable},
        {shows(kCountriesAtStart, {"*Российская империя", "Польша", "Пруссия"}), russia,
         shows(citiesOf(1), {"*Москва", "Клин"})});
    row("edit province", {}, "btnSprEditGubernia", "Московская губ.", "Московская", updateProvince,
        {kStranaTable, "1 Московская губ./1, 2 Тверская/1, 3 Варшавская/2, 4 Виленская/2", kGorodTable},
        {countries, shows(provincesOf(1), {"*Московская губ.", "Тверская"}), shows(citiesOf(1), {"*Москва", "Клин"})});
    row("edit province, same name", {}, "btnSprEditGubernia", "Московская", "Московская", updateProvince,
        {kStranaTable, kGuberniaTable, kGorodTable}, {countries, russia, shows(citiesOf(1), {"*Москва", "Клин"})});
    row("edit city", {}, "btnSprEditGorod", "Клинъ", "Клин", updateCity,
        {kStranaTable, kGuberniaTable, "1 Москва/1, 2 Клинъ/1, 3 Тверь/2, 4 Варшава/3"},
        {countries, russia, shows(citiesOf(1), {"Москва", "*Клинъ"})});
    // An empty name is stored as is, giving the entry "2 /1".
    row("edit city, empty name", {}, "btnSprEditGorod", "", "Клин", updateCity,
        {kStranaTable, kGuberniaTable, "1 Москва/1, 2 /1, 3 Тверь/2, 4 Варшава/3"},
        {countries, russia, shows(citiesOf(1), {"Москва", "*"})});

    // The country's provinces are read first, their keys 1 and 2 drive one city delete each, then
    // the provinces and the country go; afterwards every list shows its whole table.
    row("delete country", {}, "btnSprDelStrana", {}, "Вы действительно хотите удалить страну с губерниями и городами?",
        {"select * from sprGubernia where lnkStrana=1", "delete from sprGorod where lnkGubernia=1",
         "delete from sprGorod where lnkGubernia=2", "delete from sprGubernia where lnkStrana=1",
         "delete from sprStrana where idStrana=1"},
        {"2 Польша, 3 Пруссия", "3 Варшавская/2, 4 Виленская/2", "4 Варшава/3"},
        {shows(kAllCountries, {"*Польша", "Пруссия"}), shows(kAllProvinces, {"*Варшавская", "Виленская"}),
         shows(kAllCities, {"*Варшава"})});
    row("delete province", {}, "btnSprDelGubernia", {}, deleteProvince,
        {"delete from sprGorod where lnkGubernia=1", "delete from sprGubernia where idGubernia=1"},
        {kStranaTable, "2 Тверская/1, 3 Варшавская/2, 4 Виленская/2", "3 Тверь/2, 4 Варшава/3"},
        {countries, shows(provincesOf(1), {"*Тверская"}), shows(citiesOf(2), {"*Тверь"})});
    // The setup leaves Московская as Россия's only province; Тверь stays in the table because the
    // setup deleted only the province row.
    row("delete the country's only province", "delete from sprGubernia where idGubernia = 2", "btnSprDelGubernia", {},
        deleteProvince, {"delete from sprGorod where lnkGubernia=1", "delete from sprGubernia where idGubernia=1"},
        {kStranaTable, "3 Варшавская/2, 4 Виленская/2", "3 Тверь/2, 4 Варшава/3"},
        {countries, shows(provincesOf(1), {}), kClosed});
    row("delete city", {}, "btnSprDelGorod", {}, "Вы действительно хотите удалить город?",
        {"delete from sprGorod where idGorod=2"}, {kStranaTable, kGuberniaTable, "1 Москва/1, 3 Тверь/2, 4 Варшава/3"},
        {countries, russia, shows(citiesOf(1), {"*Москва"})});
}

void tst_SprTab::commands()
{
    QFETCH(QString, setup);
    QFETCH(QString, button);
    QFETCH(QString, typed);
    QFETCH(QString, asked);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, tablesAfter);
    QFETCH(QList<QStringList>, listsAfter);

    if (!setup.isEmpty())
        m_catalogue->exec(setup);
    enterTab();
    // With Клин clicked, Россия, Московская and Клин are current in the three lists before every
    // command.
    clickRow(2, 1);
    QCOMPARE(listState(2), shows(citiesOf(1), {"Москва", "*Клин"}));
    // Derived from the button's suffix, for example "btnSprAddGubernia" gives 1.
    const int level = button.endsWith(QLatin1String("Strana")) ? 0 : button.endsWith(QLatin1String("Gubernia")) ? 1 : 2;
    // The other two dictionaries' choice lists must be the same after the command.
    QList<QList<QStringList>> choicesBefore;
    for (int l = 0; l < 3; ++l)
        choicesBefore << choiceLists(l);

    const bool deleting = button.startsWith(QLatin1String("btnSprDel"));
    if (deleting)
        m_ws->queueAnswer(Answer::Yes);
    else
        answerNewValue(typed);
    // Cleared just before the click, so the log holds only what the command sent.
    m_log->clear();
    click(button);

    if (deleting) {
        // A delete must ask its question once and open nothing else.
        QCOMPARE(m_ws->calls.size(), 1);
        const ScriptedWindowSystem::Call& question = m_ws->calls.first();
        QCOMPARE(question.kind, Kind::MessageBox);
        QCOMPARE(question.text, asked);
        QCOMPARE(question.caption, kDeleteCaption);
        QCOMPARE(question.buttons, WindowSystem::Buttons::YesNo);
    } else {
        QCOMPARE(m_ws->callsOf(Kind::Dialog).size(), 1);
        QCOMPARE(m_ws->calls.size(), 1);
        QCOMPARE(m_dialogShowed, asked);
    }

    // The statements, byte for byte, inside one transaction.
    QCOMPARE(m_log->insideTransaction(), sent);
    // Nothing ran before the transaction, and no second one.
    QVERIFY(m_log->statements.first().startsWith(QLatin1String("SAVEPOINT ")));
    // A second SAVEPOINT would mean the command split its statements over more than one
    // transaction.
    QCOMPARE(m_log->statements.filter(QRegularExpression(QStringLiteral("^SAVEPOINT "))).size(), 1);
    QCOMPARE(tables(), tablesAfter);
    QCOMPARE(listStates(), listsAfter);
    // Factories keep their links, even to deleted places.
    QCOMPARE(m_catalogue->rows(QStringLiteral("select lnkStrana, lnkGubernia, lnkGorod from Zavod")),
             QList<QVariantList>({{1, 1, 2}}));

    // Only the changed dictionary's two choice lists are refilled: the stamp filter with "Все", the editor without.
    const QStringList fills[] = {kFillStrana, kFillGubernia, kFillGorod};
    QStringList refills;
    // Only the statements after the transaction that contain " order by " count as refills; the
    // command's own statements carry none.
    for (const QString& s : m_log->afterTransaction())
        if (s.contains(QLatin1String(" order by ")))
            refills << s;
    QCOMPARE(refills, fills[level]);
    QStringList names;
    // The expected items come from the table sorted by name, the same order the fill statements
    // use.
    for (const QVariantList& row :
         m_catalogue->rows(QStringLiteral("select t%1 from spr%1 order by t%1").arg(QLatin1String(kPlaceWords[level]))))
        names << row.first().toString();
    QCOMPARE(choiceLists(level), QList<QStringList>({QStringList{QStringLiteral("Все")} + names, names}));
    for (int l = 0; l < 3; ++l)
        if (l != level)
            QCOMPARE(choiceLists(l), choicesBefore[l]);
}

void tst_SprTab::cancelledCommandsChangeNothing_data()
{
    QTest::addColumn<QString>("button");
    // Nine rows: Add, Edit and Del for each dictionary, for example btnSprEditGorod.
    for (const char* word : kPlaceWords) {
        for (const char* command : {"Add", "Edit", "Del"}) {
            const QString button = QStringLiteral("btnSpr%1%2").arg(QLatin1String(command), QLatin1String(word));
            QTest::newRow(qPrintable(button)) << button;
        }
    }
}

void tst_SprTab::cancelledCommandsChangeNothing()
{
    QFETCH(QString, button);

    enterTab();
    clickRow(2, 1);
    const QList<QStringList> lists = listStates();
    // A delete is declined at its question; the other commands press Cancel in the value dialog.
    if (button.startsWith(QLatin1String("btnSprDel")))
        m_ws->queueAnswer(Answer::No);
    else
        answerNewValue(QStringLiteral("Новое имя"), false);
    m_log->clear();
    click(button);

    // The one call is the declined question or the cancelled dialog.
    QCOMPARE(m_ws->calls.size(), 1);
    // Not even a transaction is opened when the user declines.
    QCOMPARE(m_log->statements, QStringList());
    QCOMPARE(tables(), QStringList({kStranaTable, kGuberniaTable, kGorodTable}));
    QCOMPARE(listStates(), lists);
}

void tst_SprTab::firstCountryIntoAnEmptyTable()
{
    // All three seed countries are deleted, so the table is empty but its keys 1 to 3 have already
    // been used.
    m_catalogue->exec(QStringLiteral("delete from sprStrana"));
    enterTab();
    answerNewValue(QStringLiteral("Россия"));
    click(QStringLiteral("btnSprAddStrana"));
    // Keys are never given again: the new country is 4.
    QCOMPARE(table(0), QStringLiteral("4 Россия"));
    QCOMPARE(listStates(),
             QList<QStringList>({shows(kCountriesAtStart, {"*Россия"}), shows(provincesOf(4), {}), kClosed}));
    // The filter list keeps its "Все" entry ahead of the one name; the editor's list has the name
    // alone.
    QCOMPARE(choiceLists(0), QList<QStringList>({{"Все", "Россия"}, {"Россия"}}));
}

void tst_SprTab::failingStatementUndoesTheCommand_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("trigger");

    // The cities of the second province fail after those of the first were deleted.
    QTest::newRow("country, at its second province's cities")
        << "btnSprDelStrana"
        << "create trigger kept before delete on sprGorod when old.lnkGubernia = 2 begin "
           "select raise(abort, 'Тверь kept'); end";
    QTest::newRow("country, at the country itself")
        << "btnSprDelStrana"
        << "create trigger kept before delete on sprStrana begin select raise(abort, 'Россия kept'); end";
    QTest::newRow("province, after its cities")
        << "btnSprDelGubernia"
        << "create trigger kept before delete on sprGubernia begin select raise(abort, 'Московская kept'); end";
}

void tst_SprTab::failingStatementUndoesTheCommand()
{
    QFETCH(QString, button);
    QFETCH(QString, trigger);

    // Created in the catalogue file after the program has started, before the tab is entered.
    m_catalogue->exec(trigger);
    enterTab();
    clickRow(2, 1);
    const QList<QStringList> lists = listStates();
    // The three dictionaries' lists are joined, so one comparison covers all six.
    const QList<QStringList> choices = choiceLists(0) + choiceLists(1) + choiceLists(2);
    m_ws->queueAnswer(Answer::Yes);
    m_log->clear();
    click(button);

    const QStringList errors = m_ws->texts(Kind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(QStringLiteral(" kept")), qPrintable(errors.first()));
    // Proves a delete had run before the failure, so the unchanged tables below show it was
    // undone.
    QVERIFY(m_log->statements.contains(QStringLiteral("delete from sprGorod where lnkGubernia=1")));
    // Nothing of the command stays done, and nothing after it ran.
    QCOMPARE(tables(), QStringList({kStranaTable, kGuberniaTable, kGorodTable}));
    QCOMPARE(listStates(), lists);
    QCOMPARE(choiceLists(0) + choiceLists(1) + choiceLists(2), choices);
    // The command ends by rolling back to its savepoint and releasing it; no statement runs after
    // that.
    QVERIFY(m_log->statements.last().startsWith(QLatin1String("RELEASE ")));
    QVERIFY(m_log->statements.at(m_log->statements.size() - 2).startsWith(QLatin1String("ROLLBACK TO ")));
    // Cleared so cleanup's check of error texts does not fail on the one error expected here.
    m_ws->calls.clear();
}

void tst_SprTab::commandWithoutCurrentEntry_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");

    // Each setup removes a whole level: all countries, Россия's provinces, or Московская's cities.
    const QString noCountries = QStringLiteral("delete from sprStrana");
    const QString noProvinces = QStringLiteral("delete from sprGubernia where lnkStrana = 1");
    const QString noCities = QStringLiteral("delete from sprGorod where lnkGubernia = 1");
    QTest::newRow("add province, no countries") << noCountries << "btnSprAddGubernia" << kSelectCountry;
    QTest::newRow("add city, no countries") << noCountries << "btnSprAddGorod" << kSelectCountry;
    QTest::newRow("edit country, no countries") << noCountries << "btnSprEditStrana" << kSelectCountry;
    QTest::newRow("delete country, no countries") << noCountries << "btnSprDelStrana" << kSelectCountry;
    // The province list shows no entry, the city list is closed.
    QTest::newRow("add city, no provinces") << noProvinces << "btnSprAddGorod" << kSelectProvince;
    QTest::newRow("edit province, no provinces") << noProvinces << "btnSprEditGubernia" << kSelectProvince;
    QTest::newRow("delete province, no provinces") << noProvinces << "btnSprDelGubernia" << kSelectProvince;
    // City commands with no current province name the province, not the city.
    QTest::newRow("edit city, no provinces") << noProvinces << "btnSprEditGorod" << kSelectProvince;
    QTest::newRow("delete city, no provinces") << noProvinces << "btnSprDelGorod" << kSelectProvince;
    QTest::newRow("edit city, no cities") << noCities << "btnSprEditGorod" << kSelectCity;
    QTest::newRow("delete city, no cities") << noCities << "btnSprDelGorod" << kSelectCity;
}

void tst_SprTab::commandWithoutCurrentEntry()
{
    QFETCH(QString, setup);
    QFETCH(QString, button);
    QFETCH(QString, message);

    m_catalogue->exec(setup);
    // Read before the tab is entered, so a statement run by entering or by the click would show as
    // a difference.
    const QStringList before = tables();
    enterTab();
    const QList<QStringList> lists = listStates();
    m_log->clear();
    click(button);

    // Said before anything is asked, and nothing runs.
    QCOMPARE(m_ws->calls.size(), 1);
    QCOMPARE(m_ws->calls.first().kind, Kind::Information);
    QCOMPARE(m_ws->calls.first().text, message);
    QCOMPARE(m_log->statements, QStringList());
    QCOMPARE(tables(), before);
    QCOMPARE(listStates(), lists);
}

QTEST_MAIN(tst_SprTab)
#include "tst_sprtab.moc"
