#pragma once

#include "WindowSystem.h"

#include <QList>
#include <QQueue>
#include <functional>

// The window system of the tests: records everything shown and answers from
// queues the test fills beforehand. A question nobody answered gets the
// "no"-ish answer and is marked, so a test can prove nothing unexpected was asked.
class ScriptedWindowSystem : public WindowSystem {
public:
    enum class Kind { MessageBox, Information, Error, OpenPicture, SaveFile, ShellOpen, Dialog, Progress };

    struct Call {
        Kind kind = Kind::MessageBox;
        QString text;    // message text, or the shell target
        QString caption; // message caption; "Kleima" for notices and errors
        Buttons buttons = Buttons::Ok;
        SaveOptions saveOptions;
        bool answered = true; // false when the queue had no fitting answer
        Answer answer = Answer::Ok;
        QString path; // what openPicture/saveFile returned
        int result = 0; // what a dialog returned
        // A progress window: its total, every count it was shown, whether the user cancelled.
        int total = 0;
        QList<int> steps;
        bool cancelled = false;
    };

    Answer messageBox(const QString& text, const QString& caption, Buttons buttons) override;
    void information(const QString& text) override;
    void error(const QString& text) override;
    QString openPicture() override;
    QString saveFile(const SaveOptions& options) override;
    // Records the window's title, text and total, then every step; the user
    // acts as the next queued progress action says.
    std::unique_ptr<ProgressWindow> showProgress(const ProgressOptions& options) override;
    void shellOpen(const QString& target) override;
    // Runs the next queued dialog action as the user, then returns the
    // dialog's result; with none queued the dialog is cancelled.
    int execDialog(QDialog& dialog) override;
    // Recorded as one call captioned as asked; each update lands in progressUpdates.
    std::unique_ptr<StatusProgressWindow> progress(const QString& caption) override;

    void queueAnswer(Answer answer) { m_answers.enqueue(answer); }
    void queueOpenPicture(const QString& path) { m_pictures.enqueue(path); }
    void queueSaveFile(const QString& path) { m_savePaths.enqueue(path); }
    // What the user does in the next dialog shown: fill fields, press a button.
    void queueDialog(std::function<void(QDialog&)> action) { m_dialogs.enqueue(std::move(action)); }
    // What the user does while the next progress window shows: called at each
    // step with the count done; returning false presses "Отменить". With none
    // queued the user lets the operation run to its end.
    void queueProgress(std::function<bool(int done)> action) { m_progress.enqueue(std::move(action)); }

    // Answers queued but never asked for.
    int pendingAnswers() const { return int(m_answers.size() + m_pictures.size() + m_savePaths.size() + m_dialogs.size() +
                                                m_progress.size()); }
    // Questions and dialogs that found no answer in the queues.
    int unansweredCount() const;
    QList<Call> callsOf(Kind kind) const;
    QStringList texts(Kind kind) const;
    // Forgets the record and every queued answer.
    void clear();

    // Everything shown so far, oldest first.
    QList<Call> calls;
    struct ProgressUpdate {
        QString text;
        qint64 done = 0;
        qint64 total = 0;
    };
    // Every update of the progress windows, oldest first.
    QList<ProgressUpdate> progressUpdates;
    // Whether a progress window is showing now.
    bool progressShown = false;
    // Runs while a box or dialog is "shown", after its call is recorded:
    // lets a test act as the user would during a modal box.
    std::function<void()> whileShown;

private:
    class Progress;
    void shown();

    QQueue<Answer> m_answers;
    QQueue<QString> m_pictures;
    QQueue<QString> m_savePaths;
    QQueue<std::function<void(QDialog&)>> m_dialogs;
    QQueue<std::function<bool(int)>> m_progress;
};
