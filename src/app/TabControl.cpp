/*
 * Builds a tab control from a guarded tab bar stacked above a page stack, keeping the bar's
 * current tab and the stack's page in step. Every user route, the bar's request handler and the
 * keyboard shortcuts alike, ends in requestPageChange, which asks the changing handler and only
 * then switches and emits changed. setActivePageIndexSilently switches directly. Pages enter the
 * stack and the bar in the same order, so a tab index is also a page index.
 */
#include "TabControl.h"

#include "ErrorReporter.h"
#include "GuardedTabBar.h"

#include <QKeyEvent>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

TabControl::TabControl(QWidget* parent) : QWidget(parent)
{
    m_bar = new GuardedTabBar(this);
    m_bar->setObjectName(QStringLiteral("tabBar"));
    m_bar->setExpanding(false);
    m_bar->setDrawBase(true);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("pages"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_stack, 1);

    // The bar hands each tab change it would make to requestPageChange, so the guard runs before
    // anything moves.
    m_bar->setRequestHandler([this](int index) { requestPageChange(index); });

    // The keys QTabWidget offers, anywhere inside the control; cycling like it does.
    const auto cycle = [this](int direction) {
        // With fewer than two tabs there is nowhere to cycle to.
        const int n = count();
        if (n < 2)
            return;
        int index = activePageIndex();
        // Tries each other tab at most once, skipping disabled ones. Example with 4 tabs on tab 3
        // going forward: (3 + 1 + 4) % 4 gives 0 first, then 1 and 2; if all are disabled nothing
        // happens.
        for (int step = 0; step < n - 1; ++step) {
            index = (index + direction + n) % n;
            if (m_bar->isTabEnabled(index)) {
                requestPageChange(index);
                return;
            }
        }
    };
    // Shift+Tab is bound both as Backtab and as Tab with Shift, since the press may arrive as
    // either key.
    const struct {
        QKeySequence keys;
        int direction;
    } bindings[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
    };
    for (const auto& binding : bindings) {
        auto* shortcut = new QShortcut(binding.keys, this);
        // Active while the focus is anywhere inside this control, not only on the bar.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        const int direction = binding.direction;
        connect(shortcut, &QShortcut::activated, this, [cycle, direction] { cycle(direction); });
    }
}

int TabControl::addPage(QWidget* page, const QString& caption)
{
    // Stack first, so the new page exists there by the time its tab is added.
    m_stack->addWidget(page);
    const int index = m_bar->addTab(caption);
    // The first page becomes current without anyone being asked.
    m_stack->setCurrentIndex(m_bar->currentIndex());
    return index;
}

int TabControl::count() const
{
    return m_bar->count();
}

QWidget* TabControl::page(int index) const
{
    return m_stack->widget(index);
}

QString TabControl::caption(int index) const
{
    return m_bar->tabText(index);
}

int TabControl::activePageIndex() const
{
    return m_bar->currentIndex();
}

QTabBar* TabControl::tabBar() const
{
    return m_bar;
}

// Out of range, the current tab or a disabled tab: refused without asking the guard.
bool TabControl::requestPageChange(int index)
{
    const int from = activePageIndex();
    if (index < 0 || index >= count() || index == from || !m_bar->isTabEnabled(index))
        return false;
    // With no handler set the switch goes ahead unasked.
    if (m_changing) {
        bool allowed = false;
        try {
            allowed = m_changing(from, index);
        } catch (...) {
            // A failing guard keeps the tab, like a refusal, and is reported as any handler's failure.
            ErrorReporter::reportCurrentException();
            return false;
        }
        // The guard may have run a modal box; the tab set may differ now.
        if (!allowed || index >= count() || activePageIndex() != from)
            return false;
    }
    // Switched before changed() is emitted, so its receivers see the new page as current.
    switchTo(index);
    emit changed(index);
    return true;
}

// Out-of-range indices are ignored; the tab's enabled state is not checked on this path.
void TabControl::setActivePageIndexSilently(int index)
{
    if (index < 0 || index >= count())
        return;
    switchTo(index);
}

// Moves the page stack and the bar's current tab together.
void TabControl::switchTo(int index)
{
    m_stack->setCurrentIndex(index);
    m_bar->setCurrentIndexAllowed(index);
}
