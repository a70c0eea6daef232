/*
 * Builds the main window (menu bar, a tab control with four pages, and a status bar) and routes
 * user actions into work that the tabs supply. Each tab fills slots of m_operations through
 * plugInto, and the window calls those slots through runOperation; menu and tab signals are
 * wrapped in guarded. Before the page changes, the tab control asks the changing handler, and
 * after it changes, PageControl1Change refreshes the lists of the newly shown page.
 * dataModuleCreated binds the data sources, and InitMainWindow fills the combos and lists; closing
 * saves settings through the login form when there is one.
 */
#include "MainWindow.h"

#include "DataModule.h"
#include "ErrorReporter.h"
#include "ProjectLinks.h"
#include "TabControl.h"
#include "WindowSystem.h"
#include "catalogue/KleimaTab.h"
#include "dialogs/FrmAbout.h"
#include "dialogs/FrmLogin.h"
#include "dictionaries/SprTab.h"
#include "factories/ZavodTab.h"
#include "reports/StatTab.h"

#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>

namespace {

// The object name is set from the Latin-1 name, so commands can be found by name.
QAction* addCommand(QMenu* menu, const char* name, const QString& caption)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

QMenu* addSubmenu(QMenuBar* bar, const char* name, const QString& caption)
{
    QMenu* menu = bar->addMenu(caption);
    menu->setObjectName(QString::fromLatin1(name));
    // The menu and the action that opens it share one object name.
    menu->menuAction()->setObjectName(QString::fromLatin1(name));
    return menu;
}

} // namespace

TfrmMainRus::TfrmMainRus(AppContext& context) : m_context(context)
{
    setObjectName(QStringLiteral("frmMainRus"));
    setWindowTitle(QStringLiteral("Клейма"));
    setMinimumSize(kMinWidth, kMinHeight);
    // The design bounds, which a first run's settings file records.
    move(kDesignLeft, kDesignTop);
    resize(kMinWidth, kMinHeight);

    // FormCreate has to come after createTabs, because it writes to fields of the tab pages.
    createMenu();
    createTabs();
    createStatusBar();
    FormCreate();
}

TfrmMainRus::~TfrmMainRus() = default;

void TfrmMainRus::createMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    QMenu* n1 = addSubmenu(bar, "N1", QStringLiteral("Файл"));
    connect(addCommand(n1, "mnuExit", QStringLiteral("Выход")), &QAction::triggered, this,
            guarded([this] { mnuExitClick(); }));

    QMenu* n2 = addSubmenu(bar, "N2", QStringLiteral("Отчеты"));
    connect(addCommand(n2, "mnuExportDubl", QStringLiteral("Дубликаты")), &QAction::triggered, this,
            guarded([this] { mnuExportDublClick(); }));
    connect(addCommand(n2, "mnuExportAll", QStringLiteral("Моя коллекция")), &QAction::triggered, this,
            guarded([this] { mnuExportAllClick(); }));

    QMenu* n6 = addSubmenu(bar, "N6", QStringLiteral("Интерфейс"));
    QAction* n10 = addCommand(n6, "N10", QStringLiteral("Русский"));
    n10->setCheckable(true);
    n10->setChecked(true);
    // Choosing the current language changes nothing, the mark included.
    connect(n10, &QAction::triggered, this, guarded([n10] { n10->setChecked(true); }));
    QAction* n11 = addCommand(n6, "N11", QStringLiteral("Английский"));
    n11->setEnabled(false);

    // "Помощь" and "О программе" are commands on the menu bar itself.
    QAction* n3 = bar->addAction(QStringLiteral("Помощь"));
    n3->setObjectName(QStringLiteral("N3"));
    connect(n3, &QAction::triggered, this, guarded([this] { N3Click(); }));
    QAction* about = bar->addAction(QStringLiteral("О программе"));
    about->setObjectName(QStringLiteral("mnuAbout"));
    connect(about, &QAction::triggered, this, guarded([this] { mnuAboutClick(); }));
}

void TfrmMainRus::createTabs()
{
    m_pageControl = new TabControl(this);
    m_pageControl->setObjectName(QStringLiteral("PageControl1"));
    setCentralWidget(m_pageControl);

    m_kleimaTab = new KleimaTab(m_context);
    m_zavodTab = new ZavodTab(m_context);
    m_statTab = new StatTab(m_context);
    m_sprTab = new SprTab(m_context);
    m_pageControl->addPage(m_kleimaTab, QStringLiteral("Клейма"));
    m_pageControl->addPage(m_zavodTab, QStringLiteral("Заводы"));
    m_pageControl->addPage(m_statTab, QStringLiteral("Статистика"));
    m_pageControl->addPage(m_sprTab, QStringLiteral("Справочники"));
    // The first page is selected before the changing handler and the changed connection exist, so
    // this selection calls neither PageControl1Change nor the guard.
    m_pageControl->setActivePageIndexSilently(0);

    // Every tab is plugged in before the changing handler is installed, so the slots are filled
    // before any user-driven page change can query the guard.
    m_kleimaTab->plugInto(m_operations);
    m_zavodTab->plugInto(m_operations);
    m_statTab->plugInto(m_operations);
    m_sprTab->plugInto(m_operations);

    // The guard is looked up at each change, so a tab may plug it in at any time.
    m_pageControl->setChangingHandler(
        [this](int from, int to) { return runOperation(m_operations.PageControl1Changing, true, from, to); });
    // The indices that PageControl1Change handles follow the order of the addPage calls above.
    connect(m_pageControl, &TabControl::changed, this, guarded([this](int index) { PageControl1Change(index); }));
    connect(m_kleimaTab, &KleimaTab::Label4Clicked, this, guarded([this] { Label4Click(); }));
}

void TfrmMainRus::createStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(true);
    m_statusPanel = new QLabel(bar);
    m_statusPanel->setObjectName(QStringLiteral("StatusBar1Panel0"));
    m_statusPanel->setFixedWidth(50);
    bar->addWidget(m_statusPanel);
}

void TfrmMainRus::FormCreate()
{
    m_zavodTab->ZavodMode = EditMode::None;
    m_kleimaTab->KleimoMode = EditMode::None;
}

void TfrmMainRus::dataModuleCreated()
{
    runOperation(m_operations.BindDataSources);
}

void TfrmMainRus::InitMainWindow()
{
    // Arrays and combos are filled, then the edit modes and skip flags are reset, and only after
    // that are the two lists refreshed.
    runOperation(m_operations.FillStripArrays);
    runOperation(m_operations.FillFilterPlaceCombos);
    runOperation(m_operations.FillOwnerCombo);
    runOperation(m_operations.FillZavodPlaceCombos);
    m_kleimaTab->KleimoMode = EditMode::None;
    m_zavodTab->ZavodMode = EditMode::None;
    m_zavodTab->SkipZavodCellClick = false;
    m_kleimaTab->SkipKleimoCellClick = false;
    runOperation(m_operations.RefreshKleimaList);
    runOperation(m_operations.RefreshZavodList);
}

void TfrmMainRus::showCentred()
{
    // If there is no primary screen, the window is shown where it already is.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // An area of 1920x1040 at the origin and an 800x600 window put the window's top-left
        // corner at (560,220).
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
}

void TfrmMainRus::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TfrmMainRus::FormResize()
{
    // The minimum size also binds the window manager; this catches what slips past it.
    if (height() < kMinHeight)
        resize(width(), kMinHeight);
    if (width() < kMinWidth)
        resize(kMinWidth, height());
    // Both tabs lay out their boxes again at every resize, whichever page is showing.
    m_kleimaTab->layoutFilterBox();
    m_sprTab->layoutGroupBoxes();
}

void TfrmMainRus::closeEvent(QCloseEvent* event)
{
    // A failure while closing is shown and the window still closes: the user is never trapped.
    guarded([this] { FormClose(); })();
    // The base handler runs after FormClose whether or not FormClose failed.
    QMainWindow::closeEvent(event);
}

void TfrmMainRus::FormClose()
{
    // Nothing is saved when there is no login form.
    if (m_context.frmLogin)
        m_context.frmLogin->SaveSettings();
}

void TfrmMainRus::PageControl1Change(int index)
{
    // Pages 0 and 1 close the statistics queries and page 2 opens them, so they stay open only
    // while the statistics page is showing.
    switch (index) {
    case 0:
        closeStatQueries();
        runOperation(m_operations.RefreshSprLists, 0);
        runOperation(m_operations.FillOwnerCombo);
        runOperation(m_operations.RefreshKleimaList);
        break;
    case 1:
        closeStatQueries();
        runOperation(m_operations.RefreshSprLists, 0);
        runOperation(m_operations.RefreshZavodList);
        break;
    case 2:
        runOperation(m_operations.RefreshSprLists, 0);
        openStatQueries();
        break;
    case 3:
        runOperation(m_operations.RefreshSprLists, 1);
        break;
    default:
        break;
    }
}

void TfrmMainRus::closeStatQueries()
{
    // Without a data module, nothing happens.
    if (!m_context.MyData)
        return;
    m_context.MyData->ADOQueryStat1.close();
    m_context.MyData->ADOQueryStat2.close();
}

void TfrmMainRus::openStatQueries()
{
    if (!m_context.MyData)
        return;
    m_context.MyData->ADOQueryStat1.open();
    m_context.MyData->ADOQueryStat2.open();
}

void TfrmMainRus::mnuExitClick()
{
    close();
}

void TfrmMainRus::mnuExportDublClick()
{
    runOperation(m_operations.mnuExportDublClick);
}

void TfrmMainRus::mnuExportAllClick()
{
    runOperation(m_operations.mnuExportAllClick);
}

void TfrmMainRus::mnuAboutClick()
{
    // Without an About form, the command does nothing.
    if (m_context.frmAbout)
        m_context.windowSystem.execDialog(*m_context.frmAbout);
}

void TfrmMainRus::N3Click()
{
    OpenHelp();
}

void TfrmMainRus::Label4Click()
{
    OpenWebSite();
}

void TfrmMainRus::OpenHelp()
{
    // cleanPath removes a trailing separator from the folder, so the joined path does not contain
    // a doubled slash.
    m_context.windowSystem.shellOpen(QDir::cleanPath(m_context.programFolder) + QStringLiteral("/kleima.chm"));
}

void TfrmMainRus::OpenWebSite()
{
    m_context.windowSystem.shellOpen(QStringLiteral("http://") + webSiteHost());
}

void TfrmMainRus::OpenMailTo()
{
    m_context.windowSystem.shellOpen(QStringLiteral("mailto:") + contactMail());
}
