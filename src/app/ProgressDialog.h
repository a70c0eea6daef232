#pragma once

#include "WindowSystem.h"

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;
class QPushButton;

// The progress window of the real window system. The operation runs on the
// interface thread, so each step lets the event loop run, often enough to
// repaint and take a cancel but not so often that it slows the work: at most
// every kPumpInterval milliseconds, and at the last step. The window shows
// itself only once the operation has run for the given delay, so a short one
// does not flash a window.
class ProgressDialog : public QDialog, public ProgressWindow {
    Q_OBJECT
public:
    static constexpr int kPumpInterval = 100;

    ProgressDialog(const WindowSystem::ProgressOptions& options, int showDelay, QWidget* parent);

    bool step(int done) override;
    bool cancelled() const { return m_cancelled; }

    QLabel* textLabel() const { return m_text; }
    QProgressBar* bar() const { return m_bar; }
    QPushButton* cancelButton() const { return m_cancel; }

public slots:
    // Escape and the close box cancel, as the button does; the operation closes the window.
    void reject() override;

private:
    void showStep(int done);

    QString m_textPattern;
    int m_total = 0;
    int m_showDelay = 0;
    bool m_cancelled = false;
    qint64 m_lastPump = -1;
    QElapsedTimer m_clock;
    QLabel* m_text = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
};
