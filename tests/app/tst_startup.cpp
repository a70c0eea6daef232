/*
 * Tests Program start-up and the main window it builds, driven through real widgets. A
 * ScriptedWindowSystem records error boxes, modal dialogs and shell opens in its calls list
 * instead of showing them. init starts a Program on a fresh TestCatalogue folder and waits for the
 * main window to appear. cleanup fails the test if any error box was recorded. Several tests swap
 * the window's FrameOperations for lambdas that append to m_log. Those tests check InitMainWindow
 * and tab switching by the order of the calls and by whether the two statistics queries were open
 * at each call. The rest check captions, sizes, menus, layout arithmetic and the resize limits.
 */
#include "DataModule.h"
#include "DbError.h"
#include "MainWindow.h"
#include "Program.h"
#include "ProjectLinks.h"
#include "Schema.h"
#include "ScriptedWindowSystem.h"
#include "TabControl.h"
#include "TestCatalogue.h"
#include "catalogue/KleimaTab.h"
#include "dialogs/FrmAbout.h"
#include "dialogs/FrmLargePhoto.h"
#include "dialogs/FrmLogin.h"
#include "dialogs/FrmNewValue.h"
#include "dictionaries/SprTab.h"
#include "factories/ZavodTab.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <memory>

using Kind = ScriptedWindowSystem::Kind;

// Start-up and the main window's frame, driven through the real widgets.
class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void failedStartUp_data();
    void failedStartUp();

    void connectsToTheCatalogueBesideTheProgram();
    void windowCaptionAndTabs();
    void everyLabelShowsItsTextLiterally();
    void dialogsExistHidden_data();
    void dialogsExistHidden();
    void menuItems_data();
    void menuItems();
    void menuBarHoldsExactlyTheItems();
    void russianStaysCheckedEnglishCannotBeChosen();
    void exitClosesTheWindow();
    void aboutShowsTheAboutBoxModally();
    void statusBarHasOneEmptyPanel();
    void webSiteLink();
    void helpOpensTheHelpFileBesideTheProgram();
    void opensCentredOnTheScreen();
    void minimumSize_data();
    void minimumSize();
    void snapsBackWhenTheWindowManagerGoesBelowTheMinimum();
    void filterBoxLayout_data();
    void filterBoxLayout();
    void filterBoxFollowsTheWindow_data();
    void filterBoxFollowsTheWindow();
    void filterListsInsertNothing();
    void dictionariesLayout_data();
    void dictionariesLayout();
    void dictionariesFollowTheWindow();
    void initMainWindowRunsItsStepsInOrder();
    void startUpLeavesDictionariesAndStatisticsClosed();
    void tabChangeRunsTheRefreshesInOrder();
    void guardRefusingKeepsTheTab();
    void programSwitchRunsNeitherGuardNorChange();
    void failingHandlerIsReportedAndTheProgramGoesOn();

private:
    // Reads the main window from the Program's context, so it is only valid after init's startUp
    // has built it.
    TfrmMainRus* window() const { return m_program->context().frmMainRus; }
    // Searches the whole main window by object name and stops the run with qFatal when nothing
    // matches, so a renamed widget fails loudly instead of crashing on a null pointer.
    template <typename T> T* find(const char* name) const
    {
        T* found = window()->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no %s", name);
        return found;
    }
    void recordOperations();
    void clickTab(int index);

    std::unique_ptr<TestCatalogue> m_catalogue;
    std::unique_ptr<ScriptedWindowSystem> m_ws;
    std::unique_ptr<Program> m_program;
    // Names appended by the lambdas from recordOperations; tests clear it before each step they
    // check.
    QStringList m_log;
};

void TestStartup::init()
{
    m_catalogue = std::make_unique<TestCatalogue>();
    QVERIFY(m_catalogue->isValid());
    m_ws = std::make_unique<ScriptedWindowSystem>();
    m_program = std::make_unique<Program>(*m_ws, m_catalogue->folder());
    m_log.clear();
    // showMainWindow needs a successful startUp. Waiting until the window is exposed makes its
    // geometry and visibility real before any test measures them.
    QVERIFY(m_program->startUp());
    m_program->showMainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window()));
}

void TestStartup::cleanup()
{
    // An error box in any test counts as a failure. m_ws is null when init stopped before creating
    // it.
    if (m_ws)
        QCOMPARE(m_ws->texts(Kind::Error), QStringList());
    // Program was given the window system by reference, so it is destroyed first, and both go
    // before the catalogue folder they use.
    m_program.reset();
    m_ws.reset();
    m_catalogue.reset();
}

void TestStartup::recordOperations()
{
    FrameOperations& ops = window()->operations();
    // Reports "mixed" when only one of the two statistics queries is open, so a half-open state
    // shows up in the log instead of reading as open or closed.
    const auto stat = [this] {
        const TMyData* data = m_program->context().MyData;
        const bool open1 = data->ADOQueryStat1.isOpen();
        const bool open2 = data->ADOQueryStat2.isOpen();
        return open1 && open2     ? QStringLiteral("open")
               : !open1 && !open2 ? QStringLiteral("closed")
                                  : QStringLiteral("mixed");
    };
    // Every operation is replaced by a logger, so no step reaches the catalogue. RefreshSprLists
    // also records its argument and the statistics state at the moment it runs.
    ops.FillStripArrays = [this] { m_log << "FillStripArrays"; };
    ops.FillFilterPlaceCombos = [this] { m_log << "FillFilterPlaceCombos"; };
    ops.FillOwnerCombo = [this] { m_log << "FillOwnerCombo"; };
    ops.FillZavodPlaceCombos = [this] { m_log << "FillZavodPlaceCombos"; };
    ops.RefreshKleimaList = [this] { m_log << "RefreshKleimaList"; };
    ops.RefreshZavodList = [this] { m_log << "RefreshZavodList"; };
    ops.RefreshSprLists = [this, stat](int id) {
        m_log << QStringLiteral("RefreshSprLists(%1) stat %2").arg(id).arg(stat());
    };
}

void TestStartup::clickTab(int index)
{
    QTabBar* bar = window()->PageControl1()->tabBar();
    // Clicks the centre of the tab's rectangle, so the change takes the user's path through the
    // guard and the change handlers.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

// ---------------------------------------------------------------- start-up

void TestStartup::failedStartUp_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("engineMessage");

    // engineMessage is a substring the error text must contain. One row has no file at all; the
    // other has a plain text file under the catalogue's name.
    QTest::newRow("missing database") << false << QByteArray() << QStringLiteral("не найден");
    QTest::newRow("text file named like the database")
        << true << QByteArray("Это не база данных, а просто текст.\r\n") << QStringLiteral("not a database");
}

void TestStartup::failedStartUp()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, content);
    QFETCH(QString, engineMessage);

    // The folder starts without a catalogue file; one is written only for the text-file row.
    TestCatalogue folder(false);
    if (fileExists)
        folder.writeFile(QString::fromLatin1(kDatabaseFileName), content);

    ScriptedWindowSystem ws;
    {
        // The block destroys the Program before ws.calls is counted, so a message raised during
        // teardown would also be counted.
        Program program(ws, folder.folder());
        QVERIFY(!program.startUp());
        // The main window is created even when start-up fails, but it is never shown.
        QVERIFY(program.context().frmMainRus);
        QVERIFY(!program.context().frmMainRus->isVisible());
        // The box centres on the screen, not on a window that never shows.
        QCOMPARE(ws.dialogParent(), nullptr);
    }
    // Exactly one call is expected: the error box. It carries the caption, the engine's message
    // and the full database path.
    QCOMPARE(ws.calls.size(), 1);
    const ScriptedWindowSystem::Call call = ws.calls.first();
    QCOMPARE(call.kind, Kind::Error);
    QCOMPARE(call.caption, QStringLiteral("Kleima"));
    QVERIFY2(call.text.contains(engineMessage), qPrintable(call.text));
    QVERIFY2(call.text.contains(folder.databasePath()), qPrintable(call.text));

    // The whole run ends with status 1 and shows no window.
    ScriptedWindowSystem runWs;
    // runProgram covers the whole run with its own window system and must return exit status 1
    // after one error box.
    QCOMPARE(runProgram(*qApp, runWs, folder.folder()), 1);
    QCOMPARE(runWs.texts(Kind::Error).size(), 1);
    // init's main window is still open from the fixture, and it is the only top-level window
    // allowed to be visible.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget != window())
            QVERIFY2(!widget->isVisible(), qPrintable(widget->objectName()));
    }
    QVERIFY(!QFile::exists(folder.databasePath()) || fileExists); // a failed start creates nothing
}

void TestStartup::connectsToTheCatalogueBesideTheProgram()
{
    const Connection& connection = m_program->context().MyData->ADOConnection;
    // The trailing slash is appended here, so both the connection string and the default database
    // must join folder and file name without a doubled separator.
    const QString folder = m_catalogue->folder() + QLatin1Char('/');
    QVERIFY(connection.isOpen());
    QCOMPARE(connection.connectionString(), QStringLiteral("Driver={Microsoft Access Driver (*.mdb)};DBQ=") + folder +
                                                QStringLiteral("kilnmarksdb.mdb;"));
    QCOMPARE(connection.defaultDatabase(), folder + QStringLiteral("kilnmarksdb.mdb"));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Kleima"));
    // The user's name comes from the settings file beside the program.
    QCOMPARE(m_program->context().MyData->UserName, QString::fromLatin1(TestCatalogue::kRegisteredUser));
}

// ---------------------------------------------------------------- the frame

void TestStartup::windowCaptionAndTabs()
{
    QCOMPARE(window()->objectName(), QStringLiteral("frmMainRus"));
    QCOMPARE(window()->windowTitle(), QStringLiteral("Клейма"));
    // 1022 by 772 is also the minimum size checked in the resize tests.
    QCOMPARE(window()->size(), QSize(1022, 772));
    // With a main window in place, dialogs take it as parent. When start-up fails, the parent
    // stays null.
    QCOMPARE(m_ws->dialogParent(), static_cast<QWidget*>(window()));

    TabControl* tabs = find<TabControl>("PageControl1");
    QCOMPARE(window()->centralWidget(), tabs);
    const QStringList captions = {"Клейма", "Заводы", "Статистика", "Справочники"};
    QCOMPARE(tabs->count(), captions.size());
    for (int i = 0; i < captions.size(); ++i) {
        QCOMPARE(tabs->caption(i), captions.at(i));
        QCOMPARE(tabs->page(i)->objectName(), QStringLiteral("TabSheet%1").arg(i + 1));
    }
    QCOMPARE(tabs->activePageIndex(), 0);
    QVERIFY(tabs->page(0)->isVisible());

    // Both edit modes start at None, which InitMainWindow must also restore.
    QCOMPARE(window()->TabSheet1()->KleimoMode, EditMode::None);
    QCOMPARE(window()->TabSheet2()->ZavodMode, EditMode::None);

    QCOMPARE(find<QGroupBox>("grpFilter")->title(), QStringLiteral("Фильтр"));
    const QList<QPair<const char*, QString>> labels = {{"lblFilterStrana", "Страна"},
                                                       {"lblFilterGubernia", "Губерния"},
                                                       {"lblFilterGorod", "Город/уезд"},
                                                       {"lblFilterOwner", "Владелец завода"}};
    for (const auto& [name, text] : labels)
        QCOMPARE(find<QLabel>(name)->text(), text);
    const QList<QPair<const char*, QString>> boxes = {
        {"gbSprStrana", "Страны"}, {"gbSprGubernia", "Губернии"}, {"gbSprGorod", "Города/Уезды"}};
    for (const auto& [name, title] : boxes)
        QCOMPARE(find<QGroupBox>(name)->title(), title);
}

void TestStartup::everyLabelShowsItsTextLiterally()
{
    int labels = 0;
    // Every label in every top-level window is checked, dialogs included. Tooltip labels are
    // skipped because Qt makes them itself.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // Polishing first applies whatever sets the text format, as showing the window would.
        top->ensurePolished();
        for (QLabel* label : top->findChildren<QLabel*>()) {
            if (label->inherits("QTipLabel"))
                continue;
            ++labels;
            QVERIFY2(label->textFormat() == Qt::PlainText,
                     qPrintable(top->objectName() + QLatin1Char('/') + label->objectName()));
        }
    }
    // Requiring more than 20 labels keeps the loop from passing by finding none.
    QVERIFY(labels > 20);
    // A label made later, by any window, follows the same rule once it is shown.
    auto* added = new QLabel(QStringLiteral("<b>Завод</b>"), m_program->context().frmNewValue);
    added->ensurePolished(); // as when its window shows
    QCOMPARE(added->textFormat(), Qt::PlainText);
}

void TestStartup::dialogsExistHidden_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("fixed");

    QTest::newRow("about") << "frmAbout"
                           << "О программе" << QSize(351, 195) << true;
    QTest::newRow("large photo") << "frmLargePhoto"
                                 << "Изображение" << QSize(533, 279) << false;
    QTest::newRow("login") << "frmLogin"
                           << "Регистрация" << QSize(306, 159) << true;
    QTest::newRow("new value") << "frmNewValue"
                               << "Значение" << QSize(296, 103) << false;
}

void TestStartup::dialogsExistHidden()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QSize, size);
    QFETCH(bool, fixed);

    const AppContext& context = m_program->context();
    // Each of the four dialogs must exist; only the one whose object name matches the row is
    // checked further.
    const QList<QDialog*> dialogs = {context.frmAbout, context.frmLargePhoto, context.frmLogin, context.frmNewValue};
    QDialog* dialog = nullptr;
    for (QDialog* candidate : dialogs) {
        QVERIFY(candidate);
        if (candidate->objectName() == name)
            dialog = candidate;
    }
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), caption);
    QCOMPARE(dialog->size(), size);
    // A dialog is fixed when its minimum and maximum sizes are equal, so it cannot be resized.
    QCOMPARE(dialog->minimumSize() == dialog->maximumSize(), fixed);
    QVERIFY(!dialog->isVisible());
}

void TestStartup::menuItems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent"); // the menu it sits in
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("submenu");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("enabled");

    // position is the index among the parent's actions; MainMenu1 stands for the menu bar itself.
    QTest::newRow("N1") << "N1"
                        << "MainMenu1" << 0 << "Файл" << true << false << true;
    QTest::newRow("mnuExit") << "mnuExit"
                             << "N1" << 0 << "Выход" << false << false << true;
    QTest::newRow("N2") << "N2"
                        << "MainMenu1" << 1 << "Отчеты" << true << false << true;
    QTest::newRow("mnuExportDubl") << "mnuExportDubl"
                                   << "N2" << 0 << "Дубликаты" << false << false << true;
    QTest::newRow("mnuExportAll") << "mnuExportAll"
                                  << "N2" << 1 << "Моя коллекция" << false << false << true;
    QTest::newRow("N6") << "N6"
                        << "MainMenu1" << 2 << "Интерфейс" << true << false << true;
    QTest::newRow("N10") << "N10"
                         << "N6" << 0 << "Русский" << false << true << true;
    QTest::newRow("N11") << "N11"
                         << "N6" << 1 << "Английский" << false << false << false;
    QTest::newRow("N3") << "N3"
                        << "MainMenu1" << 3 << "Помощь" << false << false << true;
    QTest::newRow("mnuAbout") << "mnuAbout"
                              << "MainMenu1" << 4 << "О программе" << false << false << true;
}

void TestStartup::menuItems()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(int, position);
    QFETCH(QString, caption);
    QFETCH(bool, submenu);
    QFETCH(bool, checked);
    QFETCH(bool, enabled);

    // The menu bar is a QMenuBar, not a QMenu, so it is used directly; submenus are found by
    // object name.
    QWidget* container = parent == QLatin1String("MainMenu1") ? static_cast<QWidget*>(window()->menuBar())
                                                              : window()->findChild<QMenu*>(parent);
    QVERIFY(container);
    QCOMPARE(window()->menuBar()->objectName(), QStringLiteral("MainMenu1"));
    const QList<QAction*> actions = container->actions();
    // Checking the index first turns a missing item into a failed check instead of an out-of-range
    // access.
    QVERIFY(position < actions.size());
    QAction* action = actions.at(position);
    QCOMPARE(action->objectName(), name);
    QCOMPARE(action->text(), caption);
    QCOMPARE(action->menu() != nullptr, submenu);
    QCOMPARE(action->isChecked(), checked);
    QCOMPARE(action->isEnabled(), enabled);
}

void TestStartup::menuBarHoldsExactlyTheItems()
{
    // Exact counts make any extra item fail; together with menuItems they cover the whole menu
    // tree.
    QCOMPARE(window()->menuBar()->actions().size(), 5);
    QCOMPARE(find<QMenu>("N1")->actions().size(), 1);
    QCOMPARE(find<QMenu>("N2")->actions().size(), 2);
    QCOMPARE(find<QMenu>("N6")->actions().size(), 2);
}

void TestStartup::russianStaysCheckedEnglishCannotBeChosen()
{
    QAction* russian = find<QAction>("N10");
    // Triggering twice shows a second trigger cannot uncheck the Russian item, and that it shows
    // no box and leaves the window open.
    russian->trigger();
    QVERIFY(russian->isChecked());
    russian->trigger();
    QVERIFY(russian->isChecked());
    QVERIFY(!find<QAction>("N11")->isEnabled());
    QVERIFY(m_ws->calls.isEmpty());
    QVERIFY(window()->isVisible());
}

void TestStartup::exitClosesTheWindow()
{
    find<QAction>("mnuExit")->trigger();
    QVERIFY(!window()->isVisible());
    QVERIFY(m_ws->calls.isEmpty());
}

void TestStartup::aboutShowsTheAboutBoxModally()
{
    QDialog* shown = nullptr;
    // The queued handler runs when the next modal dialog is shown. It clicks Close, so the modal
    // call returns and the test can continue.
    m_ws->queueDialog([&shown](QDialog& dialog) {
        shown = &dialog;
        dialog.findChild<QPushButton*>("btnClose")->click();
    });
    find<QAction>("mnuAbout")->trigger();
    QCOMPARE(shown, static_cast<QDialog*>(m_program->context().frmAbout));
    // Exactly one modal dialog is opened for one trigger.
    QCOMPARE(m_ws->callsOf(ScriptedWindowSystem::Kind::Dialog).size(), 1);
    QVERIFY(!m_program->context().frmAbout->isVisible());
}

void TestStartup::statusBarHasOneEmptyPanel()
{
    QStatusBar* bar = find<QStatusBar>("StatusBar1");
    QCOMPARE(window()->statusBar(), bar);
    // Only direct children count, so labels inside other status bar widgets are not taken for
    // panels.
    const QList<QLabel*> panels = bar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(panels.size(), 1);
    QCOMPARE(panels.first(), window()->statusPanel());
    QCOMPARE(panels.first()->width(), 50);
    QVERIFY(panels.first()->text().isEmpty());
    QVERIFY(panels.first()->isVisible());
}

void TestStartup::webSiteLink()
{
    QWidget* tab = window()->TabSheet1();
    QWidget* panel = find<QWidget>("Panel8");
    QLabel* label = find<QLabel>("Label4");
    QCOMPARE(panel->parentWidget(), tab);
    QCOMPARE(label->parentWidget(), panel);
    QCOMPARE(label->text(), webSiteHost());
    QVERIFY(label->alignment() & Qt::AlignHCenter);
    QVERIFY(label->font().underline());
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::blue));
    QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);

    // Anchored to the top right corner: it keeps its distance from the right edge.
    const int rightGap = tab->width() - panel->geometry().right();
    QVERIFY(panel->y() < 10);
    QVERIFY(rightGap >= 0 && rightGap < 20);
    window()->resize(1300, 800);
    // QTRY waits for the layout to catch up with the resize.
    QTRY_COMPARE(tab->width() - panel->geometry().right(), rightGap);

    QTest::mouseClick(label, Qt::LeftButton);
    QCOMPARE(m_ws->texts(Kind::ShellOpen), QStringList{QStringLiteral("http://") + webSiteHost()});
}

void TestStartup::helpOpensTheHelpFileBesideTheProgram()
{
    find<QAction>("N3")->trigger();
    // The help path is the catalogue folder plus /kleima.chm, and opening it is the only call
    // made.
    QCOMPARE(m_ws->texts(Kind::ShellOpen), QStringList{m_catalogue->folder() + QStringLiteral("/kleima.chm")});
    QCOMPARE(m_ws->calls.size(), 1);
}

void TestStartup::opensCentredOnTheScreen()
{
    const QRect screen = window()->screen()->availableGeometry();
    // Integer centres can differ by one pixel when the free space is odd, so up to one pixel off
    // is accepted.
    const QPoint offset = window()->frameGeometry().center() - screen.center();
    QVERIFY2(qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1,
             qPrintable(QStringLiteral("off centre by %1,%2").arg(offset.x()).arg(offset.y())));
}

// ---------------------------------------------------------------- resize rules

void TestStartup::minimumSize_data()
{
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("expected");

    // Each dimension is clamped on its own. For example, 1100 by 700 keeps its width and grows
    // only to height 772.
    QTest::newRow("both too small") << QSize(900, 700) << QSize(1022, 772);
    QTest::newRow("height too small") << QSize(1100, 700) << QSize(1100, 772);
    QTest::newRow("width too small") << QSize(900, 800) << QSize(1022, 800);
    QTest::newRow("large enough") << QSize(1200, 900) << QSize(1200, 900);
}

void TestStartup::minimumSize()
{
    QFETCH(QSize, requested);
    QFETCH(QSize, expected);

    QCOMPARE(window()->minimumSize(), QSize(1022, 772));
    window()->resize(requested);
    QTRY_COMPARE(window()->size(), expected);
}

void TestStartup::snapsBackWhenTheWindowManagerGoesBelowTheMinimum()
{
    // Take the size hint away, as a window manager that ignores it would.
    window()->setMinimumSize(0, 0);
    // The minimum size was taken away, yet the window must still return to 1022 by 772, so it
    // enforces the limit itself when resized.
    window()->resize(900, 700);
    QTRY_COMPARE(window()->size(), QSize(1022, 772));
}

void TestStartup::filterBoxLayout_data()
{
    QTest::addColumn<int>("boxWidth");
    QTest::addColumn<int>("leftListWidth");
    QTest::addColumn<int>("rightLabelLeft");
    QTest::addColumn<int>("rightListLeft");
    QTest::addColumn<int>("rightListWidth");

    // The rule, traced for 663: half is 331, the left lists are 331 − 96 = 235 wide, the right
    // labels sit at 331 − 8 = 323 and the right lists at 323 + 96 = 419. The right lists run to
    // 663 − 8, which makes them 236 wide. On odd widths the right lists get the extra pixel.
    QTest::newRow("663") << 663 << 235 << 323 << 419 << 236;
    QTest::newRow("664") << 664 << 236 << 324 << 420 << 236;
    QTest::newRow("679") << 679 << 243 << 331 << 427 << 244;
    QTest::newRow("1000") << 1000 << 404 << 492 << 588 << 404;
}

void TestStartup::filterBoxLayout()
{
    QFETCH(int, boxWidth);
    QFETCH(int, leftListWidth);
    QFETCH(int, rightLabelLeft);
    QFETCH(int, rightListLeft);
    QFETCH(int, rightListWidth);

    QGroupBox* box = find<QGroupBox>("grpFilter");
    box->resize(boxWidth, box->height());
    // Calling the layout directly means the test does not depend on resize events reaching the
    // box.
    window()->TabSheet1()->layoutFilterBox();

    // The left labels stay at x 8 and the left lists at x 80, whatever the box width.
    for (const char* name : {"lblFilterStrana", "lblFilterGorod"})
        QCOMPARE(find<QWidget>(name)->x(), 8);
    for (const char* name : {"cbFilterStrana", "cbFilterGorod"}) {
        QCOMPARE(find<QWidget>(name)->x(), 80);
        QCOMPARE(find<QWidget>(name)->width(), leftListWidth);
    }
    for (const char* name : {"lblFilterGubernia", "lblFilterOwner"})
        QCOMPARE(find<QWidget>(name)->x(), rightLabelLeft);
    for (const char* name : {"cbFilterGubernia", "cbFilterOwner"}) {
        QCOMPARE(find<QWidget>(name)->x(), rightListLeft);
        QCOMPARE(find<QWidget>(name)->width(), rightListWidth);
    }
}

void TestStartup::filterBoxFollowsTheWindow_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::newRow("design width") << 1022;
    QTest::newRow("wider, even") << 1100;
    QTest::newRow("wider, odd") << 1301;
}

void TestStartup::filterBoxFollowsTheWindow()
{
    QFETCH(int, windowWidth);

    window()->resize(windowWidth, 800);
    QTRY_COMPARE(window()->width(), windowWidth);
    QGroupBox* box = find<QGroupBox>("grpFilter");
    // The box must be wider than the window minus the details panel and a 20-pixel margin, which
    // shows the tab's layout has followed the resize.
    QTRY_VERIFY(box->width() > windowWidth - KleimaTab::kDetailsWidth - 20);
    // The box stretches with the tab; the lists end 8 pixels inside its right edge.
    const int w = box->width();
    // Integer halving, so an odd width such as 1301 puts the extra pixel on the right side.
    const int h = w / 2;
    QCOMPARE(find<QWidget>("cbFilterStrana")->width(), h - 96);
    QCOMPARE(find<QWidget>("cbFilterGorod")->width(), h - 96);
    QCOMPARE(find<QWidget>("lblFilterOwner")->x(), h - 8);
    // right() is the last pixel column, so adding one gives the exclusive right edge.
    QCOMPARE(find<QWidget>("cbFilterGubernia")->geometry().right() + 1, w - 8);
    QCOMPARE(find<QWidget>("cbFilterOwner")->geometry().right() + 1, w - 8);
}

void TestStartup::filterListsInsertNothing()
{
    // Each filter list is editable, yet pressing Return with new text must not add an entry.
    for (const char* name : {"cbFilterStrana", "cbFilterGubernia", "cbFilterGorod", "cbFilterOwner"}) {
        QComboBox* list = find<QComboBox>(name);
        QVERIFY(list->isEditable());
        QCOMPARE(list->insertPolicy(), QComboBox::NoInsert);
        const int before = list->count();
        list->lineEdit()->setText(QStringLiteral("Новая"));
        QTest::keyClick(list->lineEdit(), Qt::Key_Return);
        QCOMPARE(list->count(), before);
    }
}

void TestStartup::dictionariesLayout_data()
{
    QTest::addColumn<int>("tabWidth");
    QTest::addColumn<int>("third");

    // third is the tab width divided by three, rounded down. For 1006 that is 335, with the boxes
    // at x 0, 335 and 670, leaving one pixel uncovered at the right.
    QTest::newRow("1006") << 1006 << 335;
    QTest::newRow("1022") << 1022 << 340;
    QTest::newRow("1100") << 1100 << 366;
}

void TestStartup::dictionariesLayout()
{
    QFETCH(int, tabWidth);
    QFETCH(int, third);

    SprTab* tab = window()->TabSheet4();
    tab->resize(tabWidth, 600);
    // The layout is run directly after the resize, so the test does not depend on the tab being
    // shown.
    tab->layoutGroupBoxes();
    const QList<const char*> names = {"gbSprStrana", "gbSprGubernia", "gbSprGorod"};
    for (int i = 0; i < names.size(); ++i) {
        const QWidget* box = find<QWidget>(names.at(i));
        QCOMPARE(box->x(), i * third);
        QCOMPARE(box->width(), third);
        QCOMPARE(box->height(), 600);
    }
}

void TestStartup::dictionariesFollowTheWindow()
{
    // A silent switch shows the dictionaries page without running the guard or the refreshes, so
    // only layout is checked.
    find<TabControl>("PageControl1")->setActivePageIndexSilently(3);
    window()->resize(1200, 900);
    QWidget* tab = window()->TabSheet4();
    QTRY_VERIFY(tab->width() > 1100);
    const int third = tab->width() / 3;
    QCOMPARE(find<QWidget>("gbSprStrana")->geometry(), QRect(0, 0, third, tab->height()));
    QCOMPARE(find<QWidget>("gbSprGubernia")->geometry(), QRect(third, 0, third, tab->height()));
    QCOMPARE(find<QWidget>("gbSprGorod")->geometry(), QRect(2 * third, 0, third, tab->height()));
}

// ---------------------------------------------------------------- operations and tab switching

void TestStartup::initMainWindowRunsItsStepsInOrder()
{
    recordOperations();
    // Non-default values are set first, so their reset by InitMainWindow can be seen.
    window()->TabSheet1()->KleimoMode = EditMode::Editing;
    window()->TabSheet2()->ZavodMode = EditMode::Adding;
    window()->TabSheet1()->SkipKleimoCellClick = true;
    window()->TabSheet2()->SkipZavodCellClick = true;

    window()->InitMainWindow();

    // Six operations in this order: the fills first, then the two list refreshes.
    QCOMPARE(m_log, QStringList({"FillStripArrays", "FillFilterPlaceCombos", "FillOwnerCombo", "FillZavodPlaceCombos",
                                 "RefreshKleimaList", "RefreshZavodList"}));
    QCOMPARE(window()->TabSheet1()->KleimoMode, EditMode::None);
    QCOMPARE(window()->TabSheet2()->ZavodMode, EditMode::None);
    QVERIFY(!window()->TabSheet1()->SkipKleimoCellClick);
    QVERIFY(!window()->TabSheet2()->SkipZavodCellClick);
}

void TestStartup::startUpLeavesDictionariesAndStatisticsClosed()
{
    const TMyData* data = m_program->context().MyData;
    // After start-up, none of the dictionary queries or the statistics queries may be open.
    for (const Query* query :
         {&data->ADOStrana, &data->ADOGubernia, &data->ADOGorod, &data->ADOQueryStat1, &data->ADOQueryStat2})
        QVERIFY2(!query->isOpen(), qPrintable(query->objectName()));
}

void TestStartup::tabChangeRunsTheRefreshesInOrder()
{
    recordOperations();
    const TMyData* data = m_program->context().MyData;
    // One tab click: the tab, the operations expected in order, and whether both statistics
    // queries are open afterwards.
    struct Step {
        int tab;
        QStringList calls;
        bool statOpenAfter;
    };
    // Traced: RefreshSprLists gets 1 only for the dictionaries tab. Entering statistics opens both
    // queries after the refresh. Moving from statistics to dictionaries leaves them open, while
    // reaching dictionaries from a closed state does not open them. Going to the marks or
    // factories tab closes them before the refresh runs, then refreshes that tab's own list.
    const QList<Step> steps = {
        {2, {"RefreshSprLists(0) stat closed"}, true},
        {3, {"RefreshSprLists(1) stat open"}, true},
        // Back to the statistics: the open queries keep their rows.
        {2, {"RefreshSprLists(0) stat open"}, true},
        {0, {"RefreshSprLists(0) stat closed", "FillOwnerCombo", "RefreshKleimaList"}, false},
        {2, {"RefreshSprLists(0) stat closed"}, true},
        {1, {"RefreshSprLists(0) stat closed", "RefreshZavodList"}, false},
        {3, {"RefreshSprLists(1) stat closed"}, false},
        {0, {"RefreshSprLists(0) stat closed", "FillOwnerCombo", "RefreshKleimaList"}, false},
    };
    for (const Step& step : steps) {
        m_log.clear();
        clickTab(step.tab);
        QCOMPARE(window()->PageControl1()->activePageIndex(), step.tab);
        QCOMPARE(m_log, step.calls);
        QCOMPARE(data->ADOQueryStat1.isOpen(), step.statOpenAfter);
        QCOMPARE(data->ADOQueryStat2.isOpen(), step.statOpenAfter);
    }
}

void TestStartup::guardRefusingKeepsTheTab()
{
    recordOperations();
    bool allow = false;
    // The guard logs where from and where to, and returns allow. allow is captured by reference,
    // so the test can change the answer between clicks.
    window()->operations().PageControl1Changing = [this, &allow](int from, int to) {
        m_log << QStringLiteral("PageControl1Changing(%1,%2)").arg(from).arg(to);
        return allow;
    };

    clickTab(1);
    // A refused change keeps tab 0 showing and runs none of the refreshes.
    QCOMPARE(window()->PageControl1()->activePageIndex(), 0);
    QVERIFY(window()->TabSheet1()->isVisible());
    QCOMPARE(m_log, QStringList{"PageControl1Changing(0,1)"});

    m_log.clear();
    allow = true;
    clickTab(1);
    QCOMPARE(window()->PageControl1()->activePageIndex(), 1);
    // When allowed, the guard is asked first, then the change handler runs the refreshes.
    QCOMPARE(m_log, QStringList({"PageControl1Changing(0,1)", "RefreshSprLists(0) stat closed", "RefreshZavodList"}));
}

void TestStartup::programSwitchRunsNeitherGuardNorChange()
{
    recordOperations();
    window()->operations().PageControl1Changing = [this](int, int) {
        m_log << "PageControl1Changing";
        return true;
    };
    // The silent switch skips both the guard and the change handler, yet the page is still shown.
    window()->PageControl1()->setActivePageIndexSilently(1);
    QCOMPARE(window()->PageControl1()->activePageIndex(), 1);
    QVERIFY(window()->TabSheet2()->isVisible());
    QVERIFY(m_log.isEmpty());
}

void TestStartup::failingHandlerIsReportedAndTheProgramGoesOn()
{
    recordOperations();
    // The thrown DbError must surface as one error box with the program's caption, and the tab
    // change must still complete.
    window()->operations().RefreshZavodList = [] { throw DbError(QStringLiteral("no such table: Zavod")); };
    clickTab(1);
    QCOMPARE(m_ws->texts(Kind::Error), QStringList{"no such table: Zavod"});
    QCOMPARE(m_ws->callsOf(Kind::Error).first().caption, QStringLiteral("Kleima"));
    QCOMPARE(window()->PageControl1()->activePageIndex(), 1);

    // Clearing the recorded calls stops cleanup from failing on this expected box. The next click
    // shows the handlers still run after the failure.
    m_ws->clear();
    m_log.clear();
    clickTab(0);
    QCOMPARE(m_log, QStringList({"RefreshSprLists(0) stat closed", "FillOwnerCombo", "RefreshKleimaList"}));
}

// QTEST_MAIN creates the QApplication that the widget tests need.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
