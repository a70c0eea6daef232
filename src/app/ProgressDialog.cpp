/*
 * Builds the cancellable progress window and paces the event loop for an operation that runs on
 * the interface thread. step() remembers when it last pumped events and skips any step less than
 * kPumpInterval later, except the last one. It shows the window only once the delay has passed.
 * Cancel, Escape and the close box only set a flag that step() returns as false; the operation
 * ends itself and closes the window.
 */
#include "ProgressDialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

ProgressDialog::ProgressDialog(const WindowSystem::ProgressOptions& options, int showDelay, QWidget* parent)
    : QDialog(parent), m_textPattern(options.text), m_total(qMax(options.total, 0)), m_showDelay(showDelay)
{
    setObjectName(QStringLiteral("kleimaProgress"));
    setWindowTitle(options.title);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Modal to the whole program: while the events run, nothing else may start.
    setWindowModality(Qt::ApplicationModal);

    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("progressText"));
    m_text->setTextFormat(Qt::PlainText);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("progressBar"));
    // At least 1, so a total of zero still gives a real range rather than Qt's busy indicator.
    m_bar->setRange(0, qMax(m_total, 1));
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_cancel = new QPushButton(QStringLiteral("Отменить"), this);
    m_cancel->setObjectName(QStringLiteral("progressCancel"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelled = true; });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    layout->addLayout(buttons);
    setMinimumWidth(360);
    showStep(0);
    m_clock.start();
}

void ProgressDialog::reject()
{
    m_cancelled = true;
}

void ProgressDialog::showStep(int done)
{
    m_text->setText(m_textPattern.arg(done).arg(m_total));
    m_bar->setValue(qMin(done, m_bar->maximum()));
}

bool ProgressDialog::step(int done)
{
    const qint64 now = m_clock.elapsed();
    // Example: with a pump at 0 ms, a step at 60 ms returns at once, while a step at 100 ms, or
    // one with done equal to m_total, pumps. m_lastPump starts at -1, so the first step always
    // pumps.
    if (m_cancelled || (done < m_total && m_lastPump >= 0 && now - m_lastPump < kPumpInterval))
        return !m_cancelled;
    m_lastPump = now;
    if (!isVisible() && now >= m_showDelay)
        show();
    if (isVisible()) {
        showStep(done);
        QCoreApplication::processEvents();
    } else {
        // Not shown yet, so nothing blocks the main window: repaint it, but take no input.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    return !m_cancelled;
}
