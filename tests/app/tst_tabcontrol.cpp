/*
 * Tests TabControl's guard, a changing handler asked before each user-driven page change that can
 * refuse it. The fixture window holds four pages, with a line edit on the first. For each call the
 * guard records from and to, plus the bar's and the stack's current index at the moment it is
 * asked, then answers with m_allow. perform drives the bar by click, double click, key or wheel.
 * The tests check four things. Refused changes leave the bar, the stack and the changed signal as
 * they were. Silent switches skip the guard. The Ctrl shortcuts go through the guard. A guard that
 * throws is reported through ErrorReporter.
 */
#include "ErrorReporter.h"
#include "ScriptedWindowSystem.h"
#include "TabControl.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <memory>
#include <stdexcept>

namespace {

enum class Input { Click, DoubleClick, Key, Wheel };

// The two Meanwhile fields show whether the bar or the page stack had already moved before the
// guard answered.
struct GuardCall {
    int from;
    int to;
    int barIndexMeanwhile;
    int stackIndexMeanwhile;
};

} // namespace

// Registers Input as a metatype so it can be a QTest data column.
Q_DECLARE_METATYPE(Input)

// Four pages; the guard records what it was asked and what the control
// showed while it was being asked, and answers as the test says.
class tst_TabControl : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void userChange_data();
    void userChange();
    void noGuardWithoutTarget_data();
    void noGuardWithoutTarget();
    void silentSwitchRunsNeitherGuardNorChanged();
    void controlShortcuts_data();
    void controlShortcuts();
    void failingGuardKeepsTabAndIsReported();
    void directBarChangeIsUndoneAndAsked();

private:
    void perform(Input input, int argument);
    // The page stack is taken to be the control's only QStackedWidget child.
    QStackedWidget* stack() const { return m_tabs->findChild<QStackedWidget*>(); }

    std::unique_ptr<QWidget> m_window;
    TabControl* m_tabs = nullptr;
    QLineEdit* m_edit = nullptr;
    QList<GuardCall> m_guardCalls;
    // The guard reads this when it is called, so a test sets it before sending input.
    bool m_allow = true;
};

void tst_TabControl::init()
{
    m_window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(m_window.get());
    m_tabs = new TabControl(m_window.get());
    layout->addWidget(m_tabs);
    const QStringList captions = {QStringLiteral("Клейма"), QStringLiteral("Заводы"), QStringLiteral("Статистика"),
                                  QStringLiteral("Справочники")};
    for (const QString& caption : captions) {
        auto* page = new QWidget;
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->addWidget(new QLabel(caption));
        // Only the first page gets the edit. This relies on cleanup setting m_edit back to null.
        if (!m_edit) {
            m_edit = new QLineEdit(page);
            pageLayout->addWidget(m_edit);
        }
        m_tabs->addPage(page, caption);
    }
    m_guardCalls.clear();
    m_allow = true;
    m_tabs->setChangingHandler([this](int from, int to) {
        m_guardCalls.append({from, to, m_tabs->tabBar()->currentIndex(), stack()->currentIndex()});
        return m_allow;
    });
    m_window->resize(600, 300);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_TabControl::cleanup()
{
    m_window.reset();
    m_edit = nullptr;
    // Clears the window system set by the failing-guard test, so no later test reports into a
    // destroyed object.
    ErrorReporter::setWindowSystem(nullptr);
}

void tst_TabControl::perform(Input input, int argument)
{
    QTabBar* bar = m_tabs->tabBar();
    switch (input) {
    case Input::Click:
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(argument).center());
        break;
    // Press and release, then double click and release: the events a real double click sends. Each
    // press is a separate change request.
    case Input::DoubleClick: {
        const QPoint pos = bar->tabRect(argument).center();
        QTest::mousePress(bar, Qt::LeftButton, {}, pos);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, pos);
        QTest::mouseDClick(bar, Qt::LeftButton, {}, pos);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, pos);
        break;
    }
    case Input::Key:
        QTest::keyClick(bar, Qt::Key(argument));
        break;
    case Input::Wheel: {
        // A delta of 120 is one notch. Per the rows, a positive delta moves to an earlier tab and
        // a negative one to a later tab.
        const QPointF pos = bar->rect().center();
        QWheelEvent wheel(pos, bar->mapToGlobal(pos), QPoint(), QPoint(0, argument), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &wheel);
        break;
    }
    }
}

void tst_TabControl::userChange_data()
{
    QTest::addColumn<Input>("input");
    QTest::addColumn<int>("argument");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("disabled"); // a tab to disable, -1 for none
    QTest::addColumn<int>("target");

    struct Row {
        const char* name;
        Input input;
        int argument;
        int start;
        int disabled;
        int target;
    };
    // Where a tab is disabled, the move skips it. Home from tab 3 with tab 0 disabled lands on 1;
    // a wheel step down from tab 0 with tab 1 disabled lands on 2.
    const Row rows[] = {
        {"click", Input::Click, 2, 0, -1, 2},
        {"double click", Input::DoubleClick, 3, 1, -1, 3},
        {"right", Input::Key, Qt::Key_Right, 1, -1, 2},
        {"left", Input::Key, Qt::Key_Left, 1, -1, 0},
        {"down", Input::Key, Qt::Key_Down, 2, -1, 3},
        {"up", Input::Key, Qt::Key_Up, 2, -1, 1},
        {"home", Input::Key, Qt::Key_Home, 3, -1, 0},
        {"end", Input::Key, Qt::Key_End, 0, -1, 3},
        {"right skips disabled", Input::Key, Qt::Key_Right, 0, 1, 2},
        {"home skips disabled", Input::Key, Qt::Key_Home, 3, 0, 1},
        {"wheel down", Input::Wheel, -120, 1, -1, 2},
        {"wheel up", Input::Wheel, 120, 1, -1, 0},
        {"wheel skips disabled", Input::Wheel, -120, 0, 1, 2},
    };
    for (const Row& row : rows) {
        // Each row runs twice, once allowed and once refused. The answer is carried only in the
        // data tag.
        for (const bool allow : {true, false}) {
            QTest::addRow("%s, %s", row.name, allow ? "allowed" : "refused")
                << row.input << row.argument << row.start << row.disabled << row.target;
        }
    }
}

void tst_TabControl::userChange()
{
    QFETCH(Input, input);
    QFETCH(int, argument);
    QFETCH(int, start);
    QFETCH(int, disabled);
    QFETCH(int, target);
    // The tag ends in "allowed" or "refused", since no data column holds the answer.
    const bool allow = QString::fromLatin1(QTest::currentDataTag()).endsWith(QLatin1String("allowed"));

    m_tabs->setActivePageIndexSilently(start);
    if (disabled >= 0)
        m_tabs->tabBar()->setTabEnabled(disabled, false);
    m_allow = allow;
    // TabControl::changed is spied on alongside the bar's own signal, so each can be counted per
    // outcome.
    QSignalSpy changed(m_tabs, &TabControl::changed);
    QSignalSpy barChanged(m_tabs->tabBar(), &QTabBar::currentChanged);

    perform(input, argument);

    // Each press asks; a refused double click is two presses on a tab that is still not current.
    QCOMPARE(m_guardCalls.size(), input == Input::DoubleClick && !allow ? 2 : 1);
    QCOMPARE(m_guardCalls[0].from, start);
    QCOMPARE(m_guardCalls[0].to, target);
    // Nothing had moved yet while the guard was deciding.
    QCOMPARE(m_guardCalls[0].barIndexMeanwhile, start);
    QCOMPARE(m_guardCalls[0].stackIndexMeanwhile, start);

    const int expected = allow ? target : start;
    QCOMPARE(m_tabs->activePageIndex(), expected);
    QCOMPARE(m_tabs->tabBar()->currentIndex(), expected);
    QCOMPARE(stack()->currentWidget(), m_tabs->page(expected));
    // The bar signals only for an allowed change, so a refused one never moves it at all, not even
    // briefly.
    QCOMPARE(barChanged.size(), allow ? 1 : 0);
    QCOMPARE(changed.size(), allow ? 1 : 0);
    if (allow)
        QCOMPARE(changed.at(0).at(0).toInt(), target);
}

void tst_TabControl::noGuardWithoutTarget_data()
{
    QTest::addColumn<Input>("input");
    QTest::addColumn<int>("argument");
    QTest::addColumn<int>("start");

    // A click on the current tab, a move past either end, half a wheel notch and a key that does
    // not navigate all have no target, so the guard must not be asked.
    QTest::newRow("click on the current tab") << Input::Click << 2 << 2;
    QTest::newRow("right on the last tab") << Input::Key << int(Qt::Key_Right) << 3;
    QTest::newRow("left on the first tab") << Input::Key << int(Qt::Key_Left) << 0;
    QTest::newRow("end on the last tab") << Input::Key << int(Qt::Key_End) << 3;
    QTest::newRow("wheel up on the first tab") << Input::Wheel << 120 << 0;
    QTest::newRow("half a notch") << Input::Wheel << -60 << 1;
    QTest::newRow("other key") << Input::Key << int(Qt::Key_A) << 1;
}

void tst_TabControl::noGuardWithoutTarget()
{
    QFETCH(Input, input);
    QFETCH(int, argument);
    QFETCH(int, start);

    m_tabs->setActivePageIndexSilently(start);
    QSignalSpy changed(m_tabs, &TabControl::changed);
    perform(input, argument);
    QVERIFY(m_guardCalls.isEmpty());
    QCOMPARE(changed.size(), 0);
    QCOMPARE(m_tabs->activePageIndex(), start);
}

void tst_TabControl::silentSwitchRunsNeitherGuardNorChanged()
{
    QSignalSpy changed(m_tabs, &TabControl::changed);
    m_allow = false;
    m_tabs->setActivePageIndexSilently(3);
    QCOMPARE(m_tabs->activePageIndex(), 3);
    QCOMPARE(stack()->currentWidget(), m_tabs->page(3));
    QVERIFY(m_guardCalls.isEmpty());
    QCOMPARE(changed.size(), 0);

    // Afterwards the user's way still asks, from the new tab.
    QVERIFY(!m_tabs->requestPageChange(1));
    QCOMPARE(m_guardCalls.size(), 1);
    QCOMPARE(m_guardCalls[0].from, 3);
}

void tst_TabControl::controlShortcuts_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("target");

    // Ctrl+Tab and Ctrl+Shift+Tab wrap around the ends; Ctrl+PgDown and Ctrl+PgUp move one tab.
    QTest::newRow("ctrl+tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << 1 << 2;
    QTest::newRow("ctrl+tab wraps") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << 3 << 0;
    QTest::newRow("ctrl+shift+tab") << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier) << 1 << 0;
    QTest::newRow("ctrl+shift+tab wraps")
        << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier) << 0 << 3;
    QTest::newRow("ctrl+pgdown") << int(Qt::Key_PageDown) << int(Qt::ControlModifier) << 0 << 1;
    QTest::newRow("ctrl+pgup") << int(Qt::Key_PageUp) << int(Qt::ControlModifier) << 2 << 1;
}

void tst_TabControl::controlShortcuts()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, start);
    QFETCH(int, target);

    // The edit lives on page 0; the shortcuts work from anywhere inside the control.
    m_tabs->setActivePageIndexSilently(0);
    // The window must be active before it can take focus, and focus arrives through events, hence
    // the waits.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_edit->setFocus();
    QTRY_VERIFY(m_edit->hasFocus());
    // Focus is placed while page 0 is showing. When the test starts elsewhere, the edit's page is
    // hidden, so the bar takes the key instead.
    m_tabs->setActivePageIndexSilently(start);
    QWidget* focus = start == 0 ? static_cast<QWidget*>(m_edit) : m_tabs->tabBar();
    focus->setFocus();

    // Refused first, then allowed: a refused press must leave the start tab in place for the
    // second press.
    for (const bool allow : {false, true}) {
        m_guardCalls.clear();
        m_allow = allow;
        QSignalSpy changed(m_tabs, &TabControl::changed);
        QTest::keyClick(focus, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(m_guardCalls.size(), 1);
        QCOMPARE(m_guardCalls[0].to, target);
        QCOMPARE(m_tabs->activePageIndex(), allow ? target : start);
        QCOMPARE(changed.size(), allow ? 1 : 0);
    }
}

void tst_TabControl::failingGuardKeepsTabAndIsReported()
{
    ScriptedWindowSystem windows;
    ErrorReporter::setWindowSystem(&windows);
    // The thrown message is expected word for word as the text of the error box.
    m_tabs->setChangingHandler([](int, int) -> bool { throw std::runtime_error("Сбой проверки"); });
    QSignalSpy changed(m_tabs, &TabControl::changed);

    perform(Input::Click, 1);

    QCOMPARE(m_tabs->activePageIndex(), 0);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(windows.calls.size(), 1);
    QCOMPARE(windows.calls[0].kind, ScriptedWindowSystem::Kind::Error);
    QCOMPARE(windows.calls[0].text, QStringLiteral("Сбой проверки"));
}

void tst_TabControl::directBarChangeIsUndoneAndAsked()
{
    // Someone sets the bar's index directly: it springs back at once and the guard decides.
    m_allow = false;
    QSignalSpy changed(m_tabs, &TabControl::changed);
    // The bar's index is set directly, bypassing the control's input handling. It is back at 0 at
    // once, and the guard is asked later, hence QTRY.
    m_tabs->tabBar()->setCurrentIndex(2);
    QCOMPARE(m_tabs->tabBar()->currentIndex(), 0);
    QTRY_COMPARE(m_guardCalls.size(), 1);
    QCOMPARE(m_guardCalls[0].to, 2);
    QCOMPARE(m_tabs->activePageIndex(), 0);
    QCOMPARE(stack()->currentIndex(), 0);
    QCOMPARE(changed.size(), 0);
}

QTEST_MAIN(tst_TabControl)
#include "tst_tabcontrol.moc"
