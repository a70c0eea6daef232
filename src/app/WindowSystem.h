#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QDialog;
class QWidget;

// The window a long operation shows while it runs on the interface thread:
// how far it has got, and "Отменить". Destroying it closes it.
class ProgressWindow {
public:
    virtual ~ProgressWindow() = default;
    // Shows done of the total, lets the program's windows repaint and takes a
    // click on "Отменить"; false once the user has cancelled.
    virtual bool step(int done) = 0;
};

// The window an operation that cannot be cancelled (the conversion of an old catalogue) shows
// while it runs: what is being done and how far it has got. Destroying it closes it.
class StatusProgressWindow {
public:
    virtual ~StatusProgressWindow() = default;
    // The text (what is being done) and the share done, as done of total.
    virtual void setProgress(const QString& text, qint64 done, qint64 total) = 0;
};

// Every question, notice, file dialog and shell call of the program goes
// through here, so tests can answer them and read back what was shown.
class WindowSystem {
public:
    enum class Buttons { YesNo, YesNoCancel, Ok };
    enum class Answer { Yes, No, Cancel, Ok };

    struct SaveOptions {
        QString title;
        QString proposedFileName;
    };

    struct ProgressOptions {
        QString title;
        QString text; // %1 becomes the count done, %2 the total
        int total = 0;
    };

    virtual ~WindowSystem() = default;

    // A question or notice with a Russian text, a short caption and no icon.
    virtual Answer messageBox(const QString& text, const QString& caption, Buttons buttons) = 0;
    // The plain notice with an OK button, captioned with the application title.
    virtual void information(const QString& text) = 0;
    // The error box: stop icon, OK, titled with the application title.
    virtual void error(const QString& text) = 0;
    // One picture file, or an empty string when cancelled.
    virtual QString openPicture() = 0;
    // A file path, or an empty string when cancelled.
    virtual QString saveFile(const SaveOptions& options) = 0;
    // Shows a progress window, modal to the program, until the result is destroyed.
    virtual std::unique_ptr<ProgressWindow> showProgress(const ProgressOptions& options) = 0;
    // The shell's open action on a path or address; the result is not examined.
    virtual void shellOpen(const QString& target) = 0;
    // Shows one of the program's own dialogs modally; returns its result
    // (kModalOk or kModalCancel).
    virtual int execDialog(QDialog& dialog) = 0;
    // Shows a progress window without "Отменить", titled with the caption, until the result is destroyed.
    virtual std::unique_ptr<StatusProgressWindow> progress(const QString& caption) = 0;

    // The parent that modal boxes centre on (the main window once it exists).
    void setDialogParent(QWidget* parent) { m_parent = parent; }
    QWidget* dialogParent() const { return m_parent; }

private:
    QWidget* m_parent = nullptr;
};

// Results of the program's modal dialogs.
inline constexpr int kModalOk = 1;
inline constexpr int kModalCancel = 2;

// The application title, shown on notices and the error box.
inline constexpr const char* kApplicationTitle = "Kleima";
