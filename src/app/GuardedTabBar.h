#pragma once

#include <QTabBar>
#include <functional>

// A tab bar that never changes its current tab on its own: every change the
// user asks for (mouse, keyboard, wheel, mnemonic) is handed to a request
// callback, which decides and switches through setCurrentIndexAllowed().
class GuardedTabBar : public QTabBar {
    Q_OBJECT
public:
    using Request = std::function<void(int index)>;

    explicit GuardedTabBar(QWidget* parent = nullptr);

    void setRequestHandler(Request request) { m_request = std::move(request); }
    // The only way the current tab changes.
    void setCurrentIndexAllowed(int index);

    // The enabled tab `steps` away from the current one, not wrapping; -1 when none.
    int nextEnabledIndex(int steps) const;
    int firstEnabledIndex() const;
    int lastEnabledIndex() const;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void tabInserted(int index) override;
    void tabRemoved(int index) override;
#if QT_CONFIG(wheelevent)
    void wheelEvent(QWheelEvent* event) override;
#endif

private:
    void request(int index);
    void onCurrentChanged(int index);

    Request m_request;
    bool m_allowed = false;
    int m_committed = -1;
    int m_wheelRemainder = 0;
};
