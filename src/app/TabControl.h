#pragma once

#include <QWidget>
#include <functional>

class QStackedWidget;
class QTabBar;
class GuardedTabBar;

// A tab control whose change can be refused before it happens, whether the
// user clicks a tab, uses the keyboard or the wheel, and which the program can
// switch itself without running the guard or the change handler.
class TabControl : public QWidget {
    Q_OBJECT
public:
    // Returns false to keep the current tab. Runs before anything changes.
    using ChangingHandler = std::function<bool(int fromIndex, int toIndex)>;

    explicit TabControl(QWidget* parent = nullptr);

    int addPage(QWidget* page, const QString& caption);
    int count() const;
    QWidget* page(int index) const;
    QString caption(int index) const;
    int activePageIndex() const;
    QTabBar* tabBar() const;

    void setChangingHandler(ChangingHandler handler) { m_changing = std::move(handler); }

    // The user's way: the guard, then the switch, then changed(). Returns
    // whether the switch happened. The tab bar's mouse, key and wheel input
    // all end here.
    bool requestPageChange(int index);

    // The program's own switch: neither the guard nor changed() runs.
    void setActivePageIndexSilently(int index);

signals:
    // After a change the user made.
    void changed(int index);

private:
    void switchTo(int index);

    GuardedTabBar* m_bar = nullptr;
    QStackedWidget* m_stack = nullptr;
    ChangingHandler m_changing;
};
