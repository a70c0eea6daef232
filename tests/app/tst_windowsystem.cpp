/*
 * Tests the window-system layer in two forms. ScriptedWindowSystem records each call, hands out
 * queued answers or defaults, and is checked through its recorded calls. QtWindowSystem shows real
 * Qt dialogs. A real dialog blocks inside its own modal loop until it is answered, so those tests
 * inspect and press it from a zero-delay QTimer::singleShot that runs inside that loop. Tests of
 * guarded() and of the application register a scripted window system with ErrorReporter and then
 * look for the failure among its recorded Error calls.
 */
#include "DbError.h"
#include "ErrorReporter.h"
#include "ProgressDialog.h"
#include "QtWindowSystem.h"
#include "ScriptedWindowSystem.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <memory>
#include <stdexcept>

using Answer = WindowSystem::Answer;
using Buttons = WindowSystem::Buttons;
using Kind = ScriptedWindowSystem::Kind;

namespace {

// Emits a signal with arguments, to prove guarded() passes on what the handler takes.
class Emitter : public QObject {
    Q_OBJECT
signals:
    void fired(int row, const QString& name);
};

// An object whose event handling fails, as a handler that escaped guarded() would.
// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // Number of paint events seen so far; a Paint event adds one and every other event type adds
    // zero.
    int paints = 0;
    // Returns false so the event still reaches the watched widget; the filter only observes.
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

class FailingReceiver : public QObject {
public:
    bool event(QEvent* event) override
    {
        // Only QEvent::User throws, so construction, deletion and every other event pass to
        // QObject::event unchanged.
        if (event->type() == QEvent::User)
            throw DbError(QStringLiteral("Таблица 'Zavod' заблокирована"));
        return QObject::event(event);
    }
};

} // namespace

// Each private slot is a test case; a slot ending in _data supplies the rows for the slot of the
// same name, and QtTest calls cleanup after every row.
class tst_WindowSystem : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void scriptedRecordsAndAnswersInOrder();
    void scriptedDefaults_data();
    void scriptedDefaults();
    void scriptedFilesAndShell();
    void scriptedHookRunsWhileShown();
    void scriptedProgress();

    void guardedReportsFailure_data();
    void guardedReportsFailure();
    void guardedPassesSignalArguments();
    void applicationCatchesEscapedFailure();

    void realMessageBox_data();
    void realMessageBox();
    void realErrorBox();
    void pictureFilter();
    void dialogReturnsWhereItWasLeft();
    void realStatusProgressWindow();
    void realProgressWindow_data();
    void realProgressWindow();
    void realProgressWindowWaitsForALongOperation();
};

void tst_WindowSystem::cleanup()
{
    // Each test's scripted window system lives on that test's stack, so the registered pointer
    // would dangle once the test returns.
    ErrorReporter::setWindowSystem(nullptr);
}

// Two answers are queued and consumed in call order by the two message boxes; information() in
// between takes none of them.
void tst_WindowSystem::scriptedRecordsAndAnswersInOrder()
{
    ScriptedWindowSystem windows;
    windows.queueAnswer(Answer::Yes);
    windows.queueAnswer(Answer::Cancel);

    QCOMPARE(windows.messageBox(QStringLiteral("Сохранить изменения?"), QStringLiteral("Заводы"), Buttons::YesNoCancel),
             Answer::Yes);
    windows.information(QStringLiteral("Готово"));
    QCOMPARE(windows.messageBox(QStringLiteral("Выйти?"), QStringLiteral("Выход"), Buttons::YesNoCancel),
             Answer::Cancel);

    QCOMPARE(windows.calls.size(), 3);
    QCOMPARE(windows.calls[0].kind, Kind::MessageBox);
    QCOMPARE(windows.calls[0].text, QStringLiteral("Сохранить изменения?"));
    QCOMPARE(windows.calls[0].caption, QStringLiteral("Заводы"));
    QCOMPARE(windows.calls[0].buttons, Buttons::YesNoCancel);
    QCOMPARE(windows.calls[1].kind, Kind::Information);
    // information() was given no caption, so the recorded caption is the application title.
    QCOMPARE(windows.calls[1].caption, QStringLiteral("Kleima"));
    // texts() keeps only the calls of the given kind, in the order they were made.
    QCOMPARE(windows.texts(Kind::MessageBox),
             QStringList({QStringLiteral("Сохранить изменения?"), QStringLiteral("Выйти?")}));
    // Both boxes found an answer queued, so neither counts as unanswered, and both answers were
    // used up.
    QCOMPARE(windows.unansweredCount(), 0);
    QCOMPARE(windows.pendingAnswers(), 0);
}

void tst_WindowSystem::scriptedDefaults_data()
{
    // Each row gives the buttons shown, whether a Cancel is queued first, the answer expected and
    // how many calls should count as unanswered.
    QTest::addColumn<Buttons>("buttons");
    QTest::addColumn<bool>("queueWrongAnswer");
    QTest::addColumn<Answer>("expected");
    QTest::addColumn<int>("unanswered");

    // With nothing queued, a yes/no box falls back to No and counts as one unanswered call.
    QTest::newRow("yes/no, nothing queued") << Buttons::YesNo << false << Answer::No << 1;
    QTest::newRow("yes/no/cancel, nothing queued") << Buttons::YesNoCancel << false << Answer::Cancel << 1;
    // An Ok-only box has a single possible answer, so it returns Ok without needing anything
    // queued.
    QTest::newRow("ok needs no answer") << Buttons::Ok << false << Answer::Ok << 0;
    // Cancel queued for a yes/no box is a script error: it stays queued and the box counts as unanswered.
    QTest::newRow("yes/no, cancel queued") << Buttons::YesNo << true << Answer::No << 1;
    // The Ok box also ignores the queued Cancel, which stays pending (checked as 1 below).
    QTest::newRow("ok, cancel queued") << Buttons::Ok << true << Answer::Ok << 0;
}

void tst_WindowSystem::scriptedDefaults()
{
    QFETCH(Buttons, buttons);
    QFETCH(bool, queueWrongAnswer);
    QFETCH(Answer, expected);
    QFETCH(int, unanswered);

    ScriptedWindowSystem windows;
    if (queueWrongAnswer)
        windows.queueAnswer(Answer::Cancel);
    QCOMPARE(windows.messageBox(QStringLiteral("?"), QStringLiteral("c"), buttons), expected);
    QCOMPARE(windows.unansweredCount(), unanswered);
    // A queued answer is consumed only when it fits the buttons shown; otherwise it is left in the
    // queue.
    QCOMPARE(windows.pendingAnswers(), queueWrongAnswer ? 1 : 0);
}

void tst_WindowSystem::scriptedFilesAndShell()
{
    // Picture and save-file answers have their own queues, separate from the message-box answers.
    ScriptedWindowSystem windows;
    windows.queueOpenPicture(QStringLiteral("/tmp/a.jpg"));
    windows.queueSaveFile(QStringLiteral("/tmp/bricksFull.html"));

    QCOMPARE(windows.openPicture(), QStringLiteral("/tmp/a.jpg"));
    QCOMPARE(windows.openPicture(), QString()); // nothing queued: cancelled
    QCOMPARE(windows.saveFile({QStringLiteral("Сохранить отчёт"), QStringLiteral("bricksFull.html")}),
             QStringLiteral("/tmp/bricksFull.html"));
    windows.shellOpen(QStringLiteral("mailto:someone@example.org"));

    const auto saves = windows.callsOf(Kind::SaveFile);
    QCOMPARE(saves.size(), 1);
    QCOMPARE(saves[0].saveOptions.title, QStringLiteral("Сохранить отчёт"));
    QCOMPARE(saves[0].saveOptions.proposedFileName, QStringLiteral("bricksFull.html"));
    QCOMPARE(windows.texts(Kind::ShellOpen), QStringList{QStringLiteral("mailto:someone@example.org")});
    // Only the second openPicture, which found nothing queued, counts as unanswered; the shellOpen
    // call does not count.
    QCOMPARE(windows.unansweredCount(), 1);
    // callsOf keeps call order, so index 1 is the second openPicture.
    QVERIFY(!windows.callsOf(Kind::OpenPicture)[1].answered);
}

void tst_WindowSystem::scriptedHookRunsWhileShown()
{
    ScriptedWindowSystem windows;
    QStringList seen;
    // The hook runs after the call has been appended to calls, since calls.last() already holds
    // the first box's text.
    windows.whileShown = [&] {
        seen << windows.calls.last().text;
        // Clearing the hook from inside itself means the second box runs no hook.
        windows.whileShown = nullptr; // once
    };
    windows.messageBox(QStringLiteral("первый"), QString(), Buttons::YesNo);
    windows.messageBox(QStringLiteral("второй"), QString(), Buttons::YesNo);
    QCOMPARE(seen, QStringList{QStringLiteral("первый")});
}

void tst_WindowSystem::scriptedProgress()
{
    ScriptedWindowSystem windows;
    const WindowSystem::ProgressOptions options{QStringLiteral("Экспорт отчета"), QStringLiteral("Записано %1 из %2"),
                                                4};
    // The user presses "Отменить" once two are done; in the next window not at all.
    windows.queueProgress([](int done) { return done < 2; });
    // The predicate done < 2 continues at steps 0 and 1 and cancels at step 2; until a progress
    // window takes it, it counts as one pending answer.
    QCOMPARE(windows.pendingAnswers(), 1);
    {
        // The braces end each window's lifetime before the next showProgress.
        const std::unique_ptr<ProgressWindow> progress = windows.showProgress(options);
        QVERIFY(progress->step(0));
        QVERIFY(progress->step(1));
        QVERIFY(!progress->step(2));
        QVERIFY(!progress->step(3)); // cancelled stays cancelled
    }
    {
        // No predicate is left in the queue, so this window continues at every step.
        const std::unique_ptr<ProgressWindow> progress = windows.showProgress(options);
        for (int done = 0; done <= 4; ++done)
            QVERIFY(progress->step(done));
    }

    const auto shown = windows.callsOf(Kind::Progress);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].caption, QStringLiteral("Экспорт отчета"));
    QCOMPARE(shown[0].total, 4);
    // The record stops at the step that cancelled; the later step(3) is not listed.
    QCOMPARE(shown[0].steps, (QList<int>{0, 1, 2}));
    // The text is the format filled with the last recorded step and the total: %1 = 2, %2 = 4.
    QCOMPARE(shown[0].text, QStringLiteral("Записано 2 из 4"));
    QVERIFY(shown[0].cancelled);
    QCOMPARE(shown[1].steps, (QList<int>{0, 1, 2, 3, 4}));
    QVERIFY(!shown[1].cancelled);
    QCOMPARE(windows.pendingAnswers(), 0);
    QCOMPARE(windows.unansweredCount(), 0);
}

void tst_WindowSystem::guardedReportsFailure_data()
{
    QTest::addColumn<bool>("dbError");
    QTest::addColumn<QString>("message");
    // The second row checks that non-ASCII text reaches the error box unchanged after going
    // through std::runtime_error's std::string and back.
    QTest::newRow("database") << true << QStringLiteral("no such table: Kleima");
    QTest::newRow("other, UTF-8") << false << QStringLiteral("Не удалось прочитать «фото»");
}

void tst_WindowSystem::guardedReportsFailure()
{
    QFETCH(bool, dbError);
    QFETCH(QString, message);

    ScriptedWindowSystem windows;
    ErrorReporter::setWindowSystem(&windows);
    bool after = false;
    // guarded returns a wrapper; calling it runs the lambda and catches what the lambda throws, so
    // handler() itself returns normally.
    auto handler = guarded([&] {
        if (dbError)
            throw DbError(message);
        throw std::runtime_error(message.toStdString());
        // This line follows the throw, so after staying false proves the lambda ended there.
        after = true;
    });
    handler();

    QVERIFY(!after);
    QCOMPARE(windows.calls.size(), 1);
    QCOMPARE(windows.calls[0].kind, Kind::Error);
    // The error box takes the application title as its caption.
    QCOMPARE(windows.calls[0].caption, QStringLiteral("Kleima"));
    QCOMPARE(windows.calls[0].text, message);
}

void tst_WindowSystem::guardedPassesSignalArguments()
{
    ScriptedWindowSystem windows;
    ErrorReporter::setWindowSystem(&windows);
    Emitter emitter;
    int row = -1;
    QString name;
    int plainCalls = 0;
    // The same two-argument signal feeds handlers that take two, none, or only the first of its
    // arguments; guarded passes on only as many as each handler takes.
    connect(&emitter, &Emitter::fired, this, guarded([&](int r, const QString& n) {
        row = r;
        name = n;
    }));
    connect(&emitter, &Emitter::fired, this, guarded([&] { ++plainCalls; }));
    // Throws only for row 7, which is the row emitted below.
    connect(&emitter, &Emitter::fired, this, guarded([](int r) {
        if (r == 7)
            throw std::runtime_error("seven");
    }));

    emit emitter.fired(7, QStringLiteral("Клеймо"));

    QCOMPARE(row, 7);
    QCOMPARE(name, QStringLiteral("Клеймо"));
    QCOMPARE(plainCalls, 1);
    // The failing handler ended alone; the others ran and the error was shown once.
    QCOMPARE(windows.texts(Kind::Error), QStringList{QStringLiteral("seven")});
}

void tst_WindowSystem::applicationCatchesEscapedFailure()
{
    // Fails at once if qApp is not a KleimaApplication, since the next steps depend on it.
    QVERIFY(qobject_cast<KleimaApplication*>(qApp));
    ScriptedWindowSystem windows;
    ErrorReporter::setWindowSystem(&windows);
    FailingReceiver receiver;
    QEvent event(QEvent::User);
    // The exception leaves QObject::event itself, outside any guarded() wrapper; it must still end
    // up as a recorded error and not escape sendEvent.
    QCoreApplication::sendEvent(&receiver, &event);
    QCOMPARE(windows.texts(Kind::Error), QStringList{QStringLiteral("Таблица 'Zavod' заблокирована")});
}

void tst_WindowSystem::realMessageBox_data()
{
    QTest::addColumn<Buttons>("buttons");
    QTest::addColumn<int>("press"); // a QMessageBox::StandardButton, or 0 for Escape
    QTest::addColumn<Answer>("expected");
    QTest::addColumn<int>("buttonCount");

    QTest::newRow("yes/no: yes") << Buttons::YesNo << int(QMessageBox::Yes) << Answer::Yes << 2;
    QTest::newRow("yes/no: no") << Buttons::YesNo << int(QMessageBox::No) << Answer::No << 2;
    // Escape gives No on a yes/no box and Cancel on a yes/no/cancel box; buttonCount checks that
    // no extra buttons are added.
    QTest::newRow("yes/no: escape") << Buttons::YesNo << 0 << Answer::No << 2;
    QTest::newRow("yes/no/cancel: cancel") << Buttons::YesNoCancel << int(QMessageBox::Cancel) << Answer::Cancel << 3;
    QTest::newRow("yes/no/cancel: escape") << Buttons::YesNoCancel << 0 << Answer::Cancel << 3;
    QTest::newRow("ok") << Buttons::Ok << int(QMessageBox::Ok) << Answer::Ok << 1;
}

void tst_WindowSystem::realMessageBox()
{
    QFETCH(Buttons, buttons);
    QFETCH(int, press);
    QFETCH(Answer, expected);
    QFETCH(int, buttonCount);

    QtWindowSystem windows;
    QString caption, text;
    // Starts from a value the box should not have, so an icon that was never read fails the
    // comparison.
    QMessageBox::Icon icon = QMessageBox::Warning;
    // Stays -1 if the timer lambda never ran.
    int shownButtons = -1;
    // Runs inside messageBox's modal loop: it reads the active box, then clicks or presses Escape,
    // which ends the loop so messageBox returns.
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        shownButtons = int(box->buttons().size());
        if (press == 0)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            QTest::mouseClick(box->button(QMessageBox::StandardButton(press)), Qt::LeftButton);
    });
    const Answer answer = windows.messageBox(QStringLiteral("Удалить завод?"), QStringLiteral("Удаление"), buttons);

    QCOMPARE(answer, expected);
    QCOMPARE(caption, QStringLiteral("Удаление"));
    QCOMPARE(text, QStringLiteral("Удалить завод?"));
    // A question box shows no icon, unlike the Critical icon of the error box below.
    QCOMPARE(icon, QMessageBox::NoIcon);
    QCOMPARE(shownButtons, buttonCount);
}

void tst_WindowSystem::realErrorBox()
{
    QtWindowSystem windows;
    QString caption, text;
    // Starts from NoIcon so only a Critical icon read from the box passes.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        // The error box must offer Ok; clicking it ends error()'s modal loop.
        QVERIFY(box->button(QMessageBox::Ok));
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    windows.error(QStringLiteral("database is locked"));
    QCOMPARE(caption, QStringLiteral("Kleima"));
    QCOMPARE(text, QStringLiteral("database is locked"));
    QCOMPARE(icon, QMessageBox::Critical);
}

void tst_WindowSystem::pictureFilter()
{
    const QString filter = QtWindowSystem::pictureFilter();
    // Checks the shape of the filter: an images entry that begins with jpg, jpeg and png and also
    // lists bmp, then a final all-files entry after the ;; separator. QVERIFY2 prints the actual
    // filter on failure.
    QVERIFY2(filter.startsWith(QStringLiteral("Изображения (*.jpg *.jpeg *.png")), qPrintable(filter));
    QVERIFY(filter.endsWith(QStringLiteral(");;Все файлы (*)")));
    QVERIFY(filter.contains(QStringLiteral(" *.bmp")));
}

void tst_WindowSystem::dialogReturnsWhereItWasLeft()
{
    // The dialog is given a shown owner window as its parent before it is first executed.
    QWidget owner;
    owner.setGeometry(100, 100, 600, 400);
    owner.show();
    QDialog dialog(&owner);
    dialog.resize(200, 100);
    QtWindowSystem windows;
    QPoint first, left, second;
    QTimer::singleShot(0, this, [&] {
        first = dialog.pos();
        // Moved by the user through the window system, not by the program.
        dialog.windowHandle()->setPosition(QPoint(30, 40));
        // qWait lets the platform deliver the move, so pos() reflects it.
        QTest::qWait(50);
        left = dialog.pos();
        // accept ends execDialog's modal loop; the second execDialog reuses the same dialog
        // object.
        dialog.accept();
    });
    windows.execDialog(dialog);
    QTimer::singleShot(0, this, [&] {
        second = dialog.pos();
        dialog.accept();
    });
    windows.execDialog(dialog);
    // Guards against a vacuous pass in which the move had no effect, and second would equal first
    // anyway.
    QVERIFY(left != first);
    QCOMPARE(second, left);
}

void tst_WindowSystem::realStatusProgressWindow()
{
    QtWindowSystem windows;
    // Collects the visible top-level QProgressDialogs, so the test finds the window without
    // knowing how progress() creates it.
    const auto shownProgress = [] {
        QList<QProgressDialog*> shown;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QProgressDialog*>(widget); dialog && dialog->isVisible())
                shown << dialog;
        return shown;
    };
    {
        const std::unique_ptr<StatusProgressWindow> window = windows.progress(QStringLiteral("Преобразование"));
        // Exactly one progress dialog is visible while window lives.
        QCOMPARE(shownProgress().size(), 1);
        QProgressDialog* dialog = shownProgress().constFirst();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Преобразование"));
        QVERIFY(dialog->isModal());
        QVERIFY(!dialog->findChild<QPushButton*>()); // nothing to cancel halfway

        // setProgress(text, done, total): 25 of 100 must map to a quarter of whatever maximum the
        // dialog itself uses.
        window->setProgress(QStringLiteral("Таблица 1 из 6"), 25, 100);
        QCOMPARE(dialog->labelText(), QStringLiteral("Таблица 1 из 6"));
        QCOMPARE(dialog->value(), dialog->maximum() / 4);
        window->setProgress(QStringLiteral("Таблица 6 из 6"), 100, 100);
        QCOMPARE(dialog->labelText(), QStringLiteral("Таблица 6 из 6"));
        QCOMPARE(dialog->value(), dialog->maximum());
    }
    // Destroying the unique_ptr at the closing brace hides the dialog.
    QCOMPARE(shownProgress().size(), 0);
}

void tst_WindowSystem::realProgressWindow_data()
{
    QTest::addColumn<QString>("cancelBy");
    // The three ways a user can cancel: the Отменить button, Escape, and closing the window.
    QTest::newRow("button") << "button";
    QTest::newRow("escape") << "escape";
    QTest::newRow("close box") << "close box";
}

void tst_WindowSystem::realProgressWindow()
{
    QFETCH(QString, cancelBy);

    QWidget owner;
    owner.resize(600, 400);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QtWindowSystem windows;
    // The owner becomes the dialog's parent, and a delay of 0 shows the progress window without
    // waiting.
    windows.setDialogParent(&owner);
    windows.setProgressDelay(0);
    std::unique_ptr<ProgressWindow> progress =
        windows.showProgress({QStringLiteral("Экспорт отчета"), QStringLiteral("Записано %1 из %2"), 3});
    QVERIFY(progress->step(0));

    // The returned ProgressWindow is itself the ProgressDialog widget, so dynamic_cast reaches its
    // label, bar and button.
    auto* dialog = dynamic_cast<ProgressDialog*>(progress.get());
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Экспорт отчета"));
    // Nothing else of the program takes input while the operation runs.
    QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget*>(dialog));
    QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("Отменить"));
    // The format filled with %1 = 0 and %2 = 3.
    QCOMPARE(dialog->textLabel()->text(), QStringLiteral("Записано 0 из 3"));
    QVERIFY(QTest::qWaitForWindowExposed(dialog));

    // A step that lets the events run shows the new count on the screen.
    PaintCounter painted;
    // The filter counts the label's paint events during step(3), which shows that step lets
    // pending events run.
    dialog->textLabel()->installEventFilter(&painted);
    QVERIFY(progress->step(3));
    QCOMPARE(dialog->textLabel()->text(), QStringLiteral("Записано 3 из 3"));
    // The bar's value equals the done count, so its range here is 0 to the total of 3.
    QCOMPARE(dialog->bar()->value(), 3);
    QVERIFY(painted.paints > 0);

    if (cancelBy == QLatin1String("button"))
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    else if (cancelBy == QLatin1String("escape"))
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        dialog->close();
    // A cancel is reported at the next step, even when the count does not change.
    QVERIFY(!progress->step(3));
    // The window stays until the operation, having stopped, closes it.
    QVERIFY(dialog->isVisible());
    // Destroying the window is what ends the modal state.
    progress.reset();
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void tst_WindowSystem::realProgressWindowWaitsForALongOperation()
{
    QtWindowSystem windows;
    // With a 60-second delay, an operation that ends at once should never bring up its window.
    windows.setProgressDelay(60000);
    const std::unique_ptr<ProgressWindow> progress =
        windows.showProgress({QStringLiteral("Экспорт отчета"), QStringLiteral("Записано %1 из %2"), 2});
    for (int done = 0; done <= 2; ++done)
        QVERIFY(progress->step(done));
    // A short operation ends before its window would show.
    QVERIFY(!dynamic_cast<ProgressDialog*>(progress.get())->isVisible());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

int main(int argc, char** argv)
{
    // The application is built here, not through QTEST_MAIN, because
    // applicationCatchesEscapedFailure requires qApp to be a KleimaApplication.
    KleimaApplication app(argc, argv);
    tst_WindowSystem test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowsystem.moc"
