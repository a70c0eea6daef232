/*
 * Drives three dialogs of a started Program with real key, mouse and window events, and checks how
 * each one ends, where the focus goes, how the photo window sizes itself and its picture, and that
 * the about box's links reach the scripted window system. Before each test, init makes a fresh
 * catalogue, then a scripted window system, then a Program that uses both. After each test,
 * cleanup checks that no error text was recorded and destroys them in the reverse order. The
 * dialogs are taken from the program's context, so they are the objects the program itself would
 * show.
 */
#include "ImageControl.h"
#include "JpegCodec.h"
#include "LinkLabel.h"
#include "Program.h"
#include "ProjectLinks.h"
#include "ScriptedWindowSystem.h"
#include "TestCatalogue.h"
#include "TypeText.h"
#include "dialogs/FrmAbout.h"
#include "dialogs/FrmLargePhoto.h"
#include "dialogs/FrmNewValue.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>
#include <memory>

using Kind = ScriptedWindowSystem::Kind;

// The value entry dialog, the enlarged photo window and the about box.
class TestDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<TestCatalogue> m_catalogue;
    std::unique_ptr<ScriptedWindowSystem> m_ws;
    std::unique_ptr<Program> m_program;

    AppContext& context() { return m_program->context(); }

private slots:
    void init()
    {
        m_catalogue = std::make_unique<TestCatalogue>();
        m_ws = std::make_unique<ScriptedWindowSystem>();
        // Program holds the window system by reference, so m_ws must outlive m_program, and
        // cleanup resets them in the reverse order of their creation.
        m_program = std::make_unique<Program>(*m_ws, m_catalogue->folder());
        QVERIFY(m_program->startUp());
    }
    void cleanup()
    {
        // Any error the program reported through the window system during the test fails the test
        // here, before teardown.
        QCOMPARE(m_ws->texts(Kind::Error), QStringList());
        m_program.reset();
        m_ws.reset();
        m_catalogue.reset();
    }

    // Each row names the push button to click by object name, or "close" for the window's close
    // box, together with the modal result that ending must leave.
    void newValueEndsOnlyByItsButtonsOrCloseBox_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("result");
        QTest::newRow("Сохранить") << "btnOK" << kModalOk;
        QTest::newRow("Отменить") << "btnCancel" << kModalCancel;
        QTest::newRow("close box") << "close" << kModalCancel;
    }

    void newValueEndsOnlyByItsButtonsOrCloseBox()
    {
        QFETCH(QString, action);
        QFETCH(int, result);
        TfrmNewValue* dialog = context().frmNewValue;
        // Clearing the text and the result first keeps a row from seeing what an earlier row or
        // test left in the shared dialog.
        dialog->fldValue->setText(QString());
        dialog->setResult(0);
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY(dialog->btnCancel->x() < dialog->btnOK->x());

        typeText(dialog->fldValue, QStringLiteral("Тверская"));
        // Return, Enter and Escape are sent both to the field and to the dialog, and none of them
        // may close it or set a result.
        QTest::keyClick(dialog->fldValue, Qt::Key_Return);
        QTest::keyClick(dialog->fldValue, Qt::Key_Enter);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTest::keyClick(dialog->fldValue, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->result(), 0);

        // findChild looks the button up by object name, so the row's action must be exactly btnOK
        // or btnCancel, or the lookup gives null.
        if (action == "close")
            dialog->close();
        else
            dialog->findChild<QPushButton*>(action)->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), result);
        QCOMPARE(dialog->fldValue->text(), QString("Тверская")); // kept for the caller to read
    }

    void newValuePutsTheFocusInItsField()
    {
        TfrmNewValue* dialog = context().frmNewValue;
        // The test shows the dialog twice to check the focus on a repeat showing as well. Focus is
        // moved to OK first each time, so the dialog itself must put it back into the field.
        for (int showing = 0; showing < 2; ++showing) {
            dialog->show();
            dialog->btnOK->setFocus();
            dialog->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            QEvent activate(QEvent::WindowActivate);
            // The activation event is also sent directly, so the dialog's handling of activation
            // runs within the test.
            QCoreApplication::sendEvent(dialog, &activate);
            QCOMPARE(dialog->focusWidget(), static_cast<QWidget*>(dialog->fldValue));
            dialog->close();
        }
        QCOMPARE(dialog->fldValue->nextInFocusChain(), static_cast<QWidget*>(dialog->btnOK));
    }

    void largePhotoTakesThePicturesSizeAndFitsWhenResized()
    {
        TfrmLargePhoto* window = context().frmLargePhoto;
        // 640×480 is a 4:3 picture, and the resize checks below depend on that ratio.
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(Qt::darkRed);
        window->Photo->setPicture(Picture::fromBytes(jpeg::encode(image)));
        window->fitClientToPicture();
        QCOMPARE(window->size(), QSize(640, 480));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->Photo->size(), QSize(640, 480));

        window->resize(400, 600); // narrower than the picture: width decides, centred vertically
        QTRY_COMPARE(window->Photo->size(), QSize(400, 600));
        // 400/640 = 0.625 gives 400×300, and the 300 spare pixels of the height of 600 split into
        // 150 above and 150 below.
        QCOMPARE(window->Photo->pictureRect(), QRect(0, 150, 400, 300));
        window->resize(1000, 300); // wider: height decides, centred horizontally, enlarged
        QTRY_COMPARE(window->Photo->size(), QSize(1000, 300));
        // 300/480 = 0.625 gives 400×300 again, and (1000 − 400) / 2 = 300 pixels are left on each
        // side.
        QCOMPARE(window->Photo->pictureRect(), QRect(300, 0, 400, 300));
        window->close();
    }

    void largePhotoLargerThanTheScreenKeepsItsProportionsOnIt()
    {
        TfrmLargePhoto* window = context().frmLargePhoto;
        const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
        // At four times the screen's width, the 4:3 picture cannot fit. The window must shrink
        // into the room and keep width×3 ≈ height×4, with 4 pixels of slack for rounding, and it
        // must still fill more than half the room in at least one direction.
        const QSize natural(room.width() * 4, room.width() * 3);
        window->Photo->setPicture(Picture::fromBytes(jpeg::encode(QImage(natural, QImage::Format_RGB32))));
        window->fitClientToPicture();
        QVERIFY(window->width() <= room.width() && window->height() <= room.height());
        QVERIFY(qAbs(window->width() * 3 - window->height() * 4) <= 4);
        QVERIFY(window->width() > room.width() / 2 || window->height() > room.height() / 2);

        // Left near the screen's corner last time, a larger picture brings it back onto the screen.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // A window placed 40 pixels from the bottom-right corner overlaps the edges, so
        // fitClientToPicture must move it back inside the free area.
        window->move(area.right() - 40, area.bottom() - 40);
        window->Photo->setPicture(Picture::fromBytes(jpeg::encode(QImage(QSize(300, 200), QImage::Format_RGB32))));
        window->fitClientToPicture();
        QVERIFY(area.contains(QRect(window->pos(), window->size())));
    }

    void aboutBoxLinksGoThroughTheShell()
    {
        TfrmAbout* about = context().frmAbout;
        QCOMPARE(about->Label6->text(), webSiteHost() + ", www." + webSiteHost());
        QCOMPARE(about->size(), QSize(351, 195));
        about->show();
        QVERIFY(QTest::qWaitForWindowExposed(about));
        // Every text is shown whole inside the fixed box.
        for (QLabel* label :
             {static_cast<QLabel*>(about->Label6), about->Label7, static_cast<QLabel*>(about->Label5)}) {
            // sizeHint gives the width the label needs for its whole text. The label's text is
            // passed as the failure message so that the failing label is named.
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
            QVERIFY(about->Panel1->contentsRect().contains(label->geometry()));
        }
        // Each click must hand its link to the window system's shell open, recorded in order: the
        // site as http and the contact as mailto.
        QTest::mouseClick(about->Label6, Qt::LeftButton);
        QTest::mouseClick(about->Label5, Qt::LeftButton);
        QCOMPARE(m_ws->texts(Kind::ShellOpen), QStringList({"http://" + webSiteHost(), "mailto:" + contactMail()}));
        about->btnClose->click();
        QVERIFY(!about->isVisible());
    }
};

// QTEST_MAIN creates the application and runs every private slot as a test, with init before each
// slot and cleanup after it.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
