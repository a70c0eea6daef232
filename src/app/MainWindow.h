#pragma once

#include "AppContext.h"
#include "FrameOperations.h"

#include <QMainWindow>

class QAction;
class QLabel;
class QMenu;
class TabControl;
class KleimaTab;
class ZavodTab;
class StatTab;
class SprTab;

// The main window "Клейма": the frame around the four tabs. It owns the menu,
// the status bar, the resize rules and tab switching; each tab's content and
// operations live in the tab's own widget class, plugged in through
// FrameOperations.
class TfrmMainRus : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 1022;
    static constexpr int kMinHeight = 772;
    static constexpr int kDesignLeft = 562;
    static constexpr int kDesignTop = 120;

    explicit TfrmMainRus(AppContext& context);
    ~TfrmMainRus() override;

    FrameOperations& operations() { return m_operations; }
    TabControl* PageControl1() const { return m_pageControl; }
    KleimaTab* TabSheet1() const { return m_kleimaTab; }
    ZavodTab* TabSheet2() const { return m_zavodTab; }
    StatTab* TabSheet3() const { return m_statTab; }
    SprTab* TabSheet4() const { return m_sprTab; }
    // The status bar's one panel.
    QLabel* statusPanel() const { return m_statusPanel; }

    // MyData now exists: the tabs bind their grids to it.
    void dataModuleCreated();
    void InitMainWindow();
    // First showing: centred on the screen at the current size and state.
    void showCentred();

    void OpenHelp();
    void OpenWebSite();
    void OpenMailTo();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createMenu();
    void createTabs();
    void createStatusBar();

    void FormCreate();
    void FormResize();
    void FormClose();
    void PageControl1Change(int index);
    void closeStatQueries();
    void openStatQueries();

    void mnuExitClick();
    void mnuExportDublClick();
    void mnuExportAllClick();
    void mnuAboutClick();
    void N3Click();
    void Label4Click();

    AppContext& m_context;
    FrameOperations m_operations;
    TabControl* m_pageControl = nullptr;
    KleimaTab* m_kleimaTab = nullptr;
    ZavodTab* m_zavodTab = nullptr;
    StatTab* m_statTab = nullptr;
    SprTab* m_sprTab = nullptr;
    QLabel* m_statusPanel = nullptr;
};
