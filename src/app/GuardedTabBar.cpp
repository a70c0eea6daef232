#include "GuardedTabBar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

GuardedTabBar::GuardedTabBar(QWidget* parent) : QTabBar(parent)
{
    setMovable(false);
    setTabsClosable(false);
    setChangeCurrentOnDrag(false);
    connect(this, &QTabBar::currentChanged, this, &GuardedTabBar::onCurrentChanged);
}

void GuardedTabBar::setCurrentIndexAllowed(int index)
{
    m_allowed = true;
    setCurrentIndex(index);
    m_allowed = false;
    m_committed = currentIndex();
}

void GuardedTabBar::onCurrentChanged(int index)
{
    if (m_allowed || index == m_committed)
        return;
    // Tabs added or removed move the index legitimately: follow, do not ask.
    if (m_committed < 0 || m_committed >= count() || index < 0) {
        m_committed = index;
        return;
    }
    // A path we do not intercept changed the tab: undo it and ask properly.
    const int wanted = index;
    m_allowed = true;
    setCurrentIndex(m_committed);
    m_allowed = false;
    QTimer::singleShot(0, this, [this, wanted] { request(wanted); });
}

void GuardedTabBar::request(int index)
{
    if (index < 0 || index >= count() || index == currentIndex() || !isTabEnabled(index))
        return;
    if (m_request)
        m_request(index);
}

int GuardedTabBar::nextEnabledIndex(int steps) const
{
    const int direction = steps < 0 ? -1 : 1;
    int remaining = steps < 0 ? -steps : steps;
    int index = currentIndex();
    int found = -1;
    for (int i = index + direction; i >= 0 && i < count() && remaining > 0; i += direction) {
        if (isTabEnabled(i)) {
            found = i;
            --remaining;
        }
    }
    return found;
}

int GuardedTabBar::firstEnabledIndex() const
{
    for (int i = 0; i < count(); ++i)
        if (isTabEnabled(i))
            return i;
    return -1;
}

int GuardedTabBar::lastEnabledIndex() const
{
    for (int i = count() - 1; i >= 0; --i)
        if (isTabEnabled(i))
            return i;
    return -1;
}

bool GuardedTabBar::event(QEvent* event)
{
    // Mnemonics (&-shortcuts in captions) would switch the tab directly.
    if (event->type() == QEvent::Shortcut) {
        const auto* shortcut = static_cast<QShortcutEvent*>(event);
        for (int i = 0; i < count(); ++i) {
            if (QKeySequence::mnemonic(tabText(i)) == shortcut->key()) {
                request(i);
                return true;
            }
        }
    }
    return QTabBar::event(event);
}

void GuardedTabBar::mousePressEvent(QMouseEvent* event)
{
    // The bar's own press handling would select the tab before anyone is asked.
    if (event->button() == Qt::LeftButton) {
        const int index = tabAt(event->position().toPoint());
        event->accept();
        if (index >= 0)
            request(index);
        return;
    }
    event->ignore();
}

void GuardedTabBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int index = tabAt(event->position().toPoint());
    if (index >= 0)
        emit tabBarDoubleClicked(index);
    // QWidget would turn it into a second press.
    mousePressEvent(event);
}

void GuardedTabBar::mouseMoveEvent(QMouseEvent* event)
{
    // Hover only; no drag can change the tab, as no press reached the bar.
    if (event->buttons() == Qt::NoButton)
        QTabBar::mouseMoveEvent(event);
    else
        event->accept();
}

void GuardedTabBar::mouseReleaseEvent(QMouseEvent* event)
{
    // Some styles select on release; the press already asked.
    event->accept();
}

void GuardedTabBar::keyPressEvent(QKeyEvent* event)
{
    int target = -1;
    const bool rtl = isRightToLeft();
    switch (event->key()) {
    case Qt::Key_Left:
        target = nextEnabledIndex(rtl ? 1 : -1);
        break;
    case Qt::Key_Right:
        target = nextEnabledIndex(rtl ? -1 : 1);
        break;
    case Qt::Key_Up:
        target = nextEnabledIndex(-1);
        break;
    case Qt::Key_Down:
        target = nextEnabledIndex(1);
        break;
    case Qt::Key_Home:
        target = firstEnabledIndex();
        break;
    case Qt::Key_End:
        target = lastEnabledIndex();
        break;
    default:
        event->ignore();
        return;
    }
    event->accept();
    request(target);
}

void GuardedTabBar::tabInserted(int index)
{
    QTabBar::tabInserted(index);
    m_committed = currentIndex();
}

void GuardedTabBar::tabRemoved(int index)
{
    QTabBar::tabRemoved(index);
    m_committed = currentIndex();
}

#if QT_CONFIG(wheelevent)
void GuardedTabBar::wheelEvent(QWheelEvent* event)
{
    event->accept();
    if (!style()->styleHint(QStyle::SH_TabBar_AllowWheelScrolling, nullptr, this))
        return;
    const QPoint angle = event->angleDelta();
    const int delta = qAbs(angle.y()) >= qAbs(angle.x()) ? angle.y() : angle.x();
    // One tab per notch; fine-grained wheels and touchpads add up to a notch.
    m_wheelRemainder += delta;
    const int notches = m_wheelRemainder / QWheelEvent::DefaultDeltasPerStep;
    if (notches == 0)
        return;
    m_wheelRemainder -= notches * QWheelEvent::DefaultDeltasPerStep;
    const int target = nextEnabledIndex(notches > 0 ? -1 : 1);
    request(target);
}
#endif
