/*
 * Tests the image control and the memo editor through Qt Test, with each data-driven case taking
 * its rows from a matching _data slot through QFETCH. The image tests build solid-colour JPEG or
 * PNG bytes of a chosen size and render the control onto a green pixmap. Sampling pixels then
 * tells the photograph apart from background the control left unpainted. They check that the
 * stored bytes stay exactly as given, that the picture is fitted and centred, and how the control
 * handles repainting, clearing, background decoding and clicks. The memo tests check how line
 * breaks are turned into paragraphs and written back as CR LF.
 */
#include "ImageControl.h"
#include "JpegCodec.h"
#include "MemoEdit.h"

#include <QBuffer>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace {

// The one fill colour of every generated photograph, far from both the green background and the
// blue decoy, so a sampled pixel can match only one of them.
const QColor kPhoto(180, 60, 40);

QByteArray solidJpeg(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(kPhoto);
    // Quality 95 keeps a flat fill close enough to its colour that decoded pixels stay within
    // near()'s tolerance.
    return jpeg::encode(image, 95);
}

// Lossless PNG bytes give a second decodable format besides JPEG; the result of save is not
// checked here.
QByteArray solidPng(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(kPhoto);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Allows 10 per channel for JPEG rounding and scaling: a decoded (185, 57, 40) still matches (180,
// 60, 40), while green or blue never does.
bool near(QRgb a, const QColor& b)
{
    return qAbs(qRed(a) - b.red()) <= 10 && qAbs(qGreen(a) - b.green()) <= 10 && qAbs(qBlue(a) - b.blue()) <= 10;
}

// What the control shows, on a background that no photograph here uses.
QImage rendered(ImageControl& control)
{
    // Filled green first so that any pixel the control does not paint stays exactly green;
    // rendering with DrawChildren but without DrawWindowBackground keeps the widget's own
    // background off it.
    QPixmap pixmap(control.size());
    pixmap.fill(Qt::green);
    control.render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
    // Converted to RGB32 so pixel() returns values comparable with QColor and near().
    return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestImageControl : public QObject {
    Q_OBJECT

private slots:
    void keepsExactBytes_data();
    void keepsExactBytes();
    void scalesToFitAndCentres_data();
    void scalesToFitAndCentres();
    void resizingRepaints();
    void clearShowsNothing();
    void clickIsSignalled();
    void largePhotoDecodesInBackground();

    void memoRoundTrip_data();
    void memoRoundTrip();
    void memoTypedLinesUseCrLf();
};

void TestImageControl::keepsExactBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("decodable");
    QTest::newRow("jpeg") << solidJpeg(QSize(400, 300)) << true;
    QTest::newRow("png") << solidPng(QSize(64, 64)) << true;
    // Begins with three bytes and continues with text, so it does not decode; the test expects an
    // error string for it.
    QTest::newRow("garbage") << (QByteArray("\xFF\xD8\xFF", 3) + "not really a jpeg") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestImageControl::keepsExactBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, decodable);
    // A deep copy, so the final comparison is against a buffer separate from the one handed to the
    // control.
    const QByteArray original(bytes.constData(), bytes.size());
    ImageControl control;
    control.setPicture(Picture::fromBytes(bytes));
    control.show();
    // Five sizes, including 1x1 and 0x0, with stretch flipped at each step, so both modes are
    // painted at degenerate and oversized sizes.
    for (const QSize& size : {QSize(1, 1), QSize(50, 80), QSize(300, 225), QSize(1200, 900), QSize(0, 0)}) {
        control.resize(size);
        control.setStretch(!control.stretch());
        rendered(control); // paints at every size, stretched or not, without trouble
    }
    QVERIFY(!control.picture().isNull());
    QCOMPARE(control.picture().bytes(), original);
    QCOMPARE(control.picture().isDecodable(), decodable);
    // The error string is empty exactly when the bytes decode or there are none: garbage gives an
    // error, while empty bytes give none yet still do not decode.
    QCOMPARE(control.errorString().isEmpty(), decodable || bytes.isEmpty());
}

void TestImageControl::scalesToFitAndCentres_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("control");
    QTest::addColumn<bool>("stretch");
    QTest::addColumn<QRect>("shown");
    // 400x300 into 200x200 scales by 0.5 to 200x150, and the 50 spare rows split 25 above and 25
    // below.
    QTest::newRow("reduced, bars above and below")
        << QSize(400, 300) << QSize(200, 200) << false << QRect(0, 25, 200, 150);
    // Scale 0.5 again gives 200x150; the 200 spare columns in a 400-wide control split 100 on each
    // side.
    QTest::newRow("reduced, bars left and right")
        << QSize(400, 300) << QSize(400, 150) << false << QRect(100, 0, 200, 150);
    // Without stretch a smaller picture keeps its natural size: left (300-100)/2 = 100, top
    // (250-50)/2 = 100.
    QTest::newRow("small stays natural, centred")
        << QSize(100, 50) << QSize(300, 250) << false << QRect(100, 100, 100, 50);
    // Stretched, the scale is min(300/100, 250/50) = 3, giving 300x150 with (250-150)/2 = 50 rows
    // above.
    QTest::newRow("small stretched") << QSize(100, 50) << QSize(300, 250) << true << QRect(0, 50, 300, 150);
    // Scale 300/4000 gives 300x225; the 75 spare rows halve to 37, the odd row going below.
    QTest::newRow("large photo, small box") << QSize(4000, 3000) << QSize(300, 300) << false << QRect(0, 37, 300, 225);
}

void TestImageControl::scalesToFitAndCentres()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, control);
    QFETCH(bool, stretch);
    QFETCH(QRect, shown);
    ImageControl image;
    image.setStretch(stretch);
    image.setPicture(Picture::fromBytes(solidJpeg(picture)));
    image.resize(control);
    QCOMPARE(image.pictureRect(), shown);

    const QImage pixels = rendered(image);
    QVERIFY(near(pixels.pixel(shown.center()), kPhoto));
    // Samples one pixel inside each corner, away from the edge, which the test does not check.
    QVERIFY(near(pixels.pixel(shown.topLeft() + QPoint(1, 1)), kPhoto));
    QVERIFY(near(pixels.pixel(shown.bottomRight() - QPoint(1, 1)), kPhoto));
    // Outside the picture the control leaves its background alone.
    for (const QPoint& corner : {QPoint(0, 0), QPoint(control.width() - 1, control.height() - 1)})
        if (!shown.contains(corner))
            QCOMPARE(QColor(pixels.pixel(corner)), QColor(Qt::green));
}

void TestImageControl::resizingRepaints()
{
    ImageControl image;
    image.setStretch(true);
    // An 800x600 picture and 4:3 target sizes mean that, stretched, the picture fills the whole
    // control, so its rect equals the control size and the bottom-right pixel is photograph.
    image.setPicture(Picture::fromBytes(solidJpeg(QSize(800, 600))));
    // Grow, shrink a little (cache reused), shrink a lot (re-decoded), grow again.
    for (const QSize& size : {QSize(100, 75), QSize(400, 300), QSize(352, 264), QSize(40, 30), QSize(1600, 1200)}) {
        image.resize(size);
        const QImage pixels = rendered(image);
        QCOMPARE(image.pictureRect().size(), size);
        QVERIFY(near(pixels.pixel(size.width() / 2, size.height() / 2), kPhoto));
        QVERIFY(near(pixels.pixel(size.width() - 1, size.height() - 1), kPhoto));
    }
}

void TestImageControl::clearShowsNothing()
{
    ImageControl image;
    image.resize(200, 150);
    image.setPicture(Picture::fromBytes(solidJpeg(QSize(200, 150))));
    QVERIFY(near(rendered(image).pixel(100, 75), kPhoto));

    image.clear();
    QVERIFY(image.picture().isNull());
    QVERIFY(image.picture().bytes().isEmpty());
    QVERIFY(image.pictureRect().isEmpty());
    // After clear the centre pixel is untouched background, so nothing is painted.
    QCOMPARE(QColor(rendered(image).pixel(100, 75)), QColor(Qt::green));

    // A picture of no bytes is something, not nothing: it is stored as an empty photograph.
    image.setPicture(Picture::fromBytes(QByteArray()));
    // Unlike clear, empty bytes leave a non-null picture, yet nothing visible is drawn.
    QVERIFY(!image.picture().isNull());
    QCOMPARE(QColor(rendered(image).pixel(100, 75)), QColor(Qt::green));
}

// A control that decodes in the background shows a large photograph once the worker is done, and
// a picture replaced meanwhile never shows the older one.
void TestImageControl::largePhotoDecodesInBackground()
{
    // The first picture is blue, so if its background decode were ever shown the sampled pixel
    // would be blue instead of kPhoto.
    QImage other(QSize(2400, 1800), QImage::Format_RGB32);
    other.fill(Qt::blue);
    ImageControl image;
    image.setDecodeInBackground(true);
    image.resize(120, 90);
    image.setPicture(Picture::fromBytes(jpeg::encode(other, 80)));
    QVERIFY(image.isDecoding());
    image.setPicture(Picture::fromBytes(solidJpeg(QSize(2400, 1800))));
    // QTRY_VERIFY runs the event loop and polls until the worker reports done or the macro's
    // timeout expires.
    QTRY_VERIFY(!image.isDecoding());
    // (60, 45) is the centre of the 120x90 control.
    QVERIFY(near(rendered(image).pixel(60, 45), kPhoto));

    // Small photographs decode at once, as in any other control.
    image.setPicture(Picture::fromBytes(solidJpeg(QSize(400, 300))));
    QVERIFY(!image.isDecoding());
    QVERIFY(near(rendered(image).pixel(60, 45), kPhoto));
}

void TestImageControl::clickIsSignalled()
{
    ImageControl image;
    image.resize(50, 50);
    QSignalSpy clicked(&image, &ImageControl::clicked);
    QTest::mouseClick(&image, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(clicked.count(), 1);
    QTest::mouseClick(&image, Qt::RightButton, {}, QPoint(10, 10));
    // Only a left-button click emits clicked; the right click leaves the count at one.
    QCOMPARE(clicked.count(), 1);
}

void TestImageControl::memoRoundTrip_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("saved");
    QTest::newRow("crlf") << "a\r\nb"
                          << "a\nb"
                          << "a\r\nb";
    QTest::newRow("lone lf") << "a\nb"
                             << "a\nb"
                             << "a\r\nb";
    QTest::newRow("lone cr") << "a\rb"
                             << "a\nb"
                             << "a\r\nb";
    QTest::newRow("mixed") << "a\rb\nc\r\nd"
                           << "a\nb\nc\nd"
                           << "a\r\nb\r\nc\r\nd";
    QTest::newRow("cr cr lf is two breaks") << "a\r\r\nb"
                                            << "a\n\nb"
                                            << "a\r\n\r\nb";
    QTest::newRow("trailing break kept once") << "a\r\n"
                                              << "a\n"
                                              << "a\r\n";
    QTest::newRow("blank lines kept") << "\r\na\r\n\r\n"
                                      << "\na\n\n"
                                      << "\r\na\r\n\r\n";
    QTest::newRow("only a break") << "\r\n"
                                  << "\n"
                                  << "\r\n";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
    QTest::newRow("no-break space and tab kept")
        << QString("1\u00A0000\tр.") << QString("1\u00A0000\tр.") << QString("1\u00A0000\tр.");
}

void TestImageControl::memoRoundTrip()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, saved);
    MemoEdit edit;
    // Earlier text is set first, so setMemoText has to replace the content rather than add to it.
    edit.setPlainText(QStringLiteral("previous text"));
    edit.setMemoText(stored);
    // toRawText separates blocks with QChar::ParagraphSeparator, mapped to \n here to compare with
    // the shown column.
    QCOMPARE(edit.document()->toRawText().replace(QChar::ParagraphSeparator, u'\n'), shown);
    QCOMPARE(edit.memoText(), saved);
    // Saving what was loaded changes nothing the second time round.
    edit.setMemoText(edit.memoText());
    QCOMPARE(edit.memoText(), saved);
}

// Both Return and Shift+Return come out as CR LF, and the final Return gives a trailing CR LF.
void TestImageControl::memoTypedLinesUseCrLf()
{
    MemoEdit edit;
    edit.show();
    QTest::keyClicks(&edit, QStringLiteral("Brick"));
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClicks(&edit, QStringLiteral("works"));
    QTest::keyClick(&edit, Qt::Key_Return, Qt::ShiftModifier); // a soft break is a line break too
    QTest::keyClicks(&edit, QStringLiteral("1900"));
    QTest::keyClick(&edit, Qt::Key_Return);
    QCOMPARE(edit.memoText(), QStringLiteral("Brick\r\nworks\r\n1900\r\n"));
}

// QTEST_MAIN provides the application object that the widgets in these tests need.
QTEST_MAIN(TestImageControl)
#include "tst_imagecontrol.moc"
