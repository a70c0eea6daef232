/*
 * Implements the test window system: each box, picker, dialog, shell open or progress window
 * appends a Call to the public record and takes its answer, if any, from the matching private
 * queue. Boxes, file pickers and dialogs then run the whileShown hook through shown(), after their
 * call is recorded. A question takes the head of the answer queue only when it fits its buttons;
 * otherwise it gets a default answer and is marked unanswered, as pickers and dialogs are when
 * their queues are empty. Progress windows keep the position of their recorded call and append
 * every step to it, asking a queued user action. The query helpers read the record back, and
 * clear() empties it and every queue.
 */
#include "ScriptedWindowSystem.h"

#include <QDialog>

namespace {

// Whether a queued answer is one the shown buttons could produce: Yes or No for YesNo, those or
// Cancel for YesNoCancel, only Ok for Ok. A mismatch leaves the answer queued for a later
// question.
bool fits(WindowSystem::Answer answer, WindowSystem::Buttons buttons)
{
    using A = WindowSystem::Answer;
    switch (buttons) {
    case WindowSystem::Buttons::YesNo:
        return answer == A::Yes || answer == A::No;
    case WindowSystem::Buttons::YesNoCancel:
        return answer == A::Yes || answer == A::No || answer == A::Cancel;
    case WindowSystem::Buttons::Ok:
        return answer == A::Ok;
    }
    // Reached only for a Buttons value outside the three named cases.
    return false;
}

// The answer a question gets when the queue holds no fitting one: No for YesNo, Cancel for
// YesNoCancel, Ok otherwise.
WindowSystem::Answer defaultAnswer(WindowSystem::Buttons buttons)
{
    switch (buttons) {
    case WindowSystem::Buttons::YesNo:
        return WindowSystem::Answer::No;
    case WindowSystem::Buttons::YesNoCancel:
        return WindowSystem::Answer::Cancel;
    case WindowSystem::Buttons::Ok:
        break;
    }
    return WindowSystem::Answer::Ok;
}

} // namespace

WindowSystem::Answer ScriptedWindowSystem::messageBox(const QString& text, const QString& caption, Buttons buttons)
{
    Call call;
    call.kind = Kind::MessageBox;
    call.text = text;
    call.caption = caption;
    call.buttons = buttons;
    // An Ok box is always answered Ok and recorded as answered; a head that is not Ok stays queued
    // for the next real question.
    if (buttons == Buttons::Ok) {
        // A notice needs no answer; an Ok queued for it is taken all the same.
        if (!m_answers.isEmpty() && m_answers.head() == Answer::Ok)
            m_answers.dequeue();
        call.answer = Answer::Ok;
    } else if (!m_answers.isEmpty() && fits(m_answers.head(), buttons)) {
        call.answer = m_answers.dequeue();
    } else {
        // Example: a YesNo box with Cancel at the head of the queue leaves Cancel queued and is
        // recorded unanswered with the answer No.
        call.answered = false;
        call.answer = defaultAnswer(buttons);
    }
    // Recorded before the hook runs, so a whileShown hook already finds this call at the end of
    // calls.
    calls.append(call);
    shown();
    return call.answer;
}

void ScriptedWindowSystem::information(const QString& text)
{
    Call call;
    call.kind = Kind::Information;
    call.text = text;
    // Notices and errors carry the application title as their caption, as the interface documents
    // for the real boxes.
    call.caption = QString::fromLatin1(kApplicationTitle);
    calls.append(call);
    shown();
}

void ScriptedWindowSystem::error(const QString& text)
{
    Call call;
    call.kind = Kind::Error;
    call.text = text;
    call.caption = QString::fromLatin1(kApplicationTitle);
    calls.append(call);
    shown();
}

QString ScriptedWindowSystem::openPicture()
{
    Call call;
    call.kind = Kind::OpenPicture;
    // With no queued path the picker reads as cancelled: an empty path, and the call counts as
    // unanswered.
    call.answered = !m_pictures.isEmpty();
    call.path = call.answered ? m_pictures.dequeue() : QString();
    calls.append(call);
    shown();
    return call.path;
}

QString ScriptedWindowSystem::saveFile(const SaveOptions& options)
{
    Call call;
    call.kind = Kind::SaveFile;
    call.caption = options.title;
    // The whole options are kept, so a test can check the proposed file name as well as the title.
    call.saveOptions = options;
    call.answered = !m_savePaths.isEmpty();
    call.path = call.answered ? m_savePaths.dequeue() : QString();
    calls.append(call);
    shown();
    return call.path;
}

// Writes what it shows into its call of the record, found by position.
class ScriptedWindowSystem::Progress : public ProgressWindow {
public:
    // call is the position of the recorded call in the owner's record; pattern is the text with %1
    // for the count done and %2 for the total; user is the queued action, possibly empty.
    Progress(ScriptedWindowSystem& owner, qsizetype call, QString pattern, std::function<bool(int)> user)
        : m_owner(owner), m_call(call), m_pattern(std::move(pattern)), m_user(std::move(user))
    {
    }

    bool step(int done) override
    {
        // Once cancelled, later steps return false at once, record nothing and do not call the
        // user action again.
        if (m_cancelled)
            return false;
        // The call is looked up by position at each step rather than held by pointer, since the
        // record may grow meanwhile; after clear() the position can lie past the end and the step
        // records nothing.
        Call* call = m_call < m_owner.calls.size() ? &m_owner.calls[m_call] : nullptr;
        if (call) {
            call->steps.append(done);
            // Example: pattern "%1 of %2" with a total of 10 becomes "3 of 10" at step(3).
            call->text = m_pattern.arg(done).arg(call->total);
        }
        // With no queued action the user never cancels; with one, its first false return cancels
        // from this step on.
        m_cancelled = m_user && !m_user(done);
        if (call && m_cancelled)
            call->cancelled = true;
        return !m_cancelled;
    }

private:
    ScriptedWindowSystem& m_owner;
    qsizetype m_call;
    QString m_pattern;
    std::function<bool(int)> m_user;
    bool m_cancelled = false;
};

std::unique_ptr<ProgressWindow> ScriptedWindowSystem::showProgress(const ProgressOptions& options)
{
    Call call;
    call.kind = Kind::Progress;
    call.caption = options.title;
    // The text the window opens with: a count of 0 of the total.
    call.text = options.text.arg(0).arg(options.total);
    call.total = options.total;
    calls.append(call);
    // Each progress window takes at most one queued action, in the order the windows are shown.
    std::function<bool(int)> user = m_progress.isEmpty() ? nullptr : m_progress.dequeue();
    // The window addresses the call just appended, the last one in the record.
    return std::make_unique<Progress>(*this, calls.size() - 1, options.text, std::move(user));
}

// Recorded only: a shell open has no answer and runs no whileShown hook.
void ScriptedWindowSystem::shellOpen(const QString& target)
{
    Call call;
    call.kind = Kind::ShellOpen;
    call.text = target;
    calls.append(call);
}

int ScriptedWindowSystem::execDialog(QDialog& dialog)
{
    Call call;
    call.kind = Kind::Dialog;
    call.text = dialog.objectName();
    call.caption = dialog.windowTitle();
    call.answered = !m_dialogs.isEmpty();
    // Preset to cancel, so an action that fills fields but presses no button still yields
    // kModalCancel.
    dialog.setResult(kModalCancel);
    // The queued action plays the user and may accept or reject the dialog; with none queued the
    // dialog is closed as cancelled.
    if (call.answered)
        m_dialogs.dequeue()(dialog);
    else
        dialog.done(kModalCancel);
    // Read after the action ran, so the record holds whatever result it left.
    call.result = dialog.result();
    calls.append(call);
    shown();
    return call.result;
}

namespace {

class ScriptedProgressWindow : public StatusProgressWindow {
public:
    // progressShown follows this window's lifetime: set on construction, cleared on destruction.
    explicit ScriptedProgressWindow(ScriptedWindowSystem& windows) : m_windows(windows)
    {
        m_windows.progressShown = true;
    }
    ~ScriptedProgressWindow() override { m_windows.progressShown = false; }
    void setProgress(const QString& text, qint64 done, qint64 total) override
    {
        // Every update is kept in order; none is merged or dropped.
        m_windows.progressUpdates.append({text, done, total});
    }

private:
    ScriptedWindowSystem& m_windows;
};

} // namespace

// Recorded as a Progress call with only its caption: total and steps stay empty, and no queued
// progress action is taken.
std::unique_ptr<StatusProgressWindow> ScriptedWindowSystem::progress(const QString& caption)
{
    Call call;
    call.kind = Kind::Progress;
    call.caption = caption;
    calls.append(call);
    return std::make_unique<ScriptedProgressWindow>(*this);
}

// Counts unanswered calls of any kind; kinds that take no answer are left with the default
// answered flag.
int ScriptedWindowSystem::unansweredCount() const
{
    int n = 0;
    for (const Call& call : calls)
        n += call.answered ? 0 : 1;
    return n;
}

QList<ScriptedWindowSystem::Call> ScriptedWindowSystem::callsOf(Kind kind) const
{
    QList<Call> result;
    for (const Call& call : calls)
        if (call.kind == kind)
            result.append(call);
    return result;
}

QStringList ScriptedWindowSystem::texts(Kind kind) const
{
    QStringList result;
    for (const Call& call : calls)
        if (call.kind == kind)
            result.append(call.text);
    return result;
}

// progressShown and whileShown are left as they are.
void ScriptedWindowSystem::clear()
{
    calls.clear();
    progressUpdates.clear();
    m_answers.clear();
    m_pictures.clear();
    m_savePaths.clear();
    m_dialogs.clear();
    m_progress.clear();
}

void ScriptedWindowSystem::shown()
{
    // A copy, so the hook may replace or clear itself while it runs.
    if (const auto hook = whileShown)
        hook();
}
