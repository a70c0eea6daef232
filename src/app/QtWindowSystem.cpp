/*
 * Puts the window system on Qt: message boxes, file dialogs, the two kinds of progress window and
 * the desktop's handlers for addresses and files. messageBox, information and error all go through
 * runBox. runBox maps the Buttons choice to Qt's buttons, sets the escape and default buttons, and
 * turns an unexplained close into the escape answer. Every window is parented to dialogParent(),
 * so it centres on the main window once one is set. The status progress window limits its repaints
 * by time. ProgressDialog paces its own steps.
 */
#include "QtWindowSystem.h"

#include "ProgressDialog.h"

#include <QDialog>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImageReader>
#include <QMessageBox>
#include <QProgressDialog>
#include <QUrl>

namespace {

QMessageBox::StandardButtons standardButtons(WindowSystem::Buttons buttons)
{
    // Ok, and any value not listed, fall through to a single Ok button.
    switch (buttons) {
    case WindowSystem::Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case WindowSystem::Buttons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case WindowSystem::Buttons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

// Escape or the close button: Cancel where there is one, else No.
QMessageBox::StandardButton escapeButton(WindowSystem::Buttons buttons)
{
    switch (buttons) {
    case WindowSystem::Buttons::YesNo:
        return QMessageBox::No;
    case WindowSystem::Buttons::YesNoCancel:
        return QMessageBox::Cancel;
    case WindowSystem::Buttons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

int runBox(QMessageBox::Icon icon, const QString& text, const QString& caption, WindowSystem::Buttons buttons,
           QWidget* parent)
{
    QMessageBox box(icon, caption, text, standardButtons(buttons), parent);
    box.setObjectName(QStringLiteral("kleimaMessageBox"));
    box.setEscapeButton(escapeButton(buttons));
    // Enter chooses Yes in the question boxes and Ok in the plain ones.
    box.setDefaultButton(buttons == WindowSystem::Buttons::Ok ? QMessageBox::Ok : QMessageBox::Yes);
    box.setTextFormat(Qt::PlainText);
    const int result = box.exec();
    // A box closed by other means than a button gives the escape answer.
    return result == 0 ? int(escapeButton(buttons)) : result;
}

// A modal progress dialog without a cancel button: the operations it shows
// run to their end or fail on their own.
class QtProgressWindow : public StatusProgressWindow {
public:
    QtProgressWindow(const QString& caption, QWidget* parent) : m_dialog(parent)
    {
        m_dialog.setObjectName(QStringLiteral("kleimaProgress"));
        m_dialog.setWindowTitle(caption);
        m_dialog.setWindowModality(Qt::ApplicationModal);
        // No cancel button: the progress cannot be cancelled.
        m_dialog.setCancelButton(nullptr);
        // Reaching the maximum neither hides nor resets the dialog; it stays until the window
        // object is destroyed.
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        // Zero delay: the dialog shows at once instead of after Qt's default wait.
        m_dialog.setMinimumDuration(0);
        m_dialog.setMinimumWidth(420);
        m_dialog.setRange(0, kSteps);
        m_dialog.setValue(0);
        m_dialog.show();
        // Lets the dialog paint before the caller starts work that blocks the event loop.
        QCoreApplication::processEvents();
    }

    void setProgress(const QString& text, qint64 done, qint64 total) override
    {
        // Called for every row: the first and the last update show, between them a few a second.
        if (m_sinceRepaint.isValid() && m_sinceRepaint.elapsed() < 50 && done != total)
            return;
        m_sinceRepaint.start();
        m_dialog.setLabelText(text);
        // The product is taken in qint64 before dividing, so large row counts do not overflow.
        // Example: 3 of 7 rows gives 3 * 1000 / 7 = 428 of 1000 steps. A total of 0 leaves the bar
        // empty.
        m_dialog.setValue(total > 0 ? int(done * kSteps / total) : 0);
        QCoreApplication::processEvents();
    }

private:
    static constexpr int kSteps = 1000;
    QProgressDialog m_dialog;
    QElapsedTimer m_sinceRepaint;
};

} // namespace

std::unique_ptr<StatusProgressWindow> QtWindowSystem::progress(const QString& caption)
{
    return std::make_unique<QtProgressWindow>(caption, dialogParent());
}

WindowSystem::Answer QtWindowSystem::messageBox(const QString& text, const QString& caption, Buttons buttons)
{
    switch (runBox(QMessageBox::NoIcon, text, caption, buttons, dialogParent())) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    default:
        // Any other result, such as Ok, becomes the answer an escape would give for these buttons.
        return buttons == Buttons::YesNo ? Answer::No : buttons == Buttons::YesNoCancel ? Answer::Cancel : Answer::Ok;
    }
}

void QtWindowSystem::information(const QString& text)
{
    runBox(QMessageBox::NoIcon, text, QString::fromLatin1(kApplicationTitle), Buttons::Ok, dialogParent());
}

void QtWindowSystem::error(const QString& text)
{
    runBox(QMessageBox::Critical, text, QString::fromLatin1(kApplicationTitle), Buttons::Ok, dialogParent());
}

QString QtWindowSystem::pictureFilter()
{
    QStringList patterns;
    // Patterns are lower-cased, so the same format reported in two cases leaves duplicates for
    // removeDuplicates to drop.
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format).toLower();
    patterns.removeDuplicates();
    // The usual photograph formats first, the rest in Qt's order.
    const QStringList preferred = {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png"),
                                   QStringLiteral("*.bmp")};
    QStringList ordered;
    for (const QString& p : preferred)
        if (patterns.contains(p))
            ordered << p;
    for (const QString& p : patterns)
        if (!ordered.contains(p))
            ordered << p;
    // For example "Изображения (*.jpg *.jpeg *.png *.bmp *.gif ...);;Все файлы (*)", with only the
    // formats this Qt build can read.
    return QStringLiteral("Изображения (%1);;Все файлы (*)").arg(ordered.join(QLatin1Char(' ')));
}

QString QtWindowSystem::openPicture()
{
    return QFileDialog::getOpenFileName(dialogParent(), QString(), QString(), pictureFilter());
}

QString QtWindowSystem::saveFile(const SaveOptions& options)
{
    QFileDialog dialog(dialogParent(), options.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog asks nothing about an existing file; whatever name the user picks is returned as
    // it stands.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.selectFile(options.proposedFileName);
    // Cancelling, or accepting with no file, gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

std::unique_ptr<ProgressWindow> QtWindowSystem::showProgress(const ProgressOptions& options)
{
    // Each window takes the delay as it is at the time of the call; later changes to the delay do
    // not reach it.
    return std::make_unique<ProgressDialog>(options, m_progressDelay, dialogParent());
}

void QtWindowSystem::shellOpen(const QString& target)
{
    // Only mailto, http and https targets are taken as addresses; anything else is opened as a
    // local file path.
    const bool isAddress = target.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive) ||
                           target.startsWith(QLatin1String("http:"), Qt::CaseInsensitive) ||
                           target.startsWith(QLatin1String("https:"), Qt::CaseInsensitive);
    QDesktopServices::openUrl(isAddress ? QUrl(target) : QUrl::fromLocalFile(target));
}

int QtWindowSystem::execDialog(QDialog& dialog)
{
    const int result = dialog.exec();
    // Centred the first time only: afterwards the window comes back where the user left it
    // (QDialog would centre it again on every showing).
    dialog.setAttribute(Qt::WA_Moved, true);
    return result;
}
