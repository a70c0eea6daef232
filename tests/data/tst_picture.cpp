/*
 * Tests Picture and the jpeg codec on pictures built in memory: quadrant images encoded by
 * jpeg::encode or by Qt's writers, and a CMYK JPEG written straight through libjpeg. The tests
 * check four things: header-only reads give the size, decodes fit a box, the DCT scale is chosen
 * correctly, and broken or hostile input gives a null image and a message while the original bytes
 * are kept. initTestCase builds the two shared JPEGs that several later slots read, so it must run
 * before them, which QtTest does. Colour checks sample quadrant centres with a tolerance because
 * JPEG is lossy.
 */
#include "JpegCodec.h"
#include "Picture.h"

#include <QBuffer>
#include <QPainter>
#include <QTest>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace {

// Four coloured quadrants: a decode that swaps channels, flips or shifts shows up.
QImage quadrants(const QSize& size)
{
    // The image is not filled first, but the four rectangles cover every pixel. The right and
    // bottom parts take size minus half, so odd sizes leave no gap: for width 17, w is 8, the left
    // part covers 0..7 and the right part covers 8..16.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    const int w = size.width() / 2, h = size.height() / 2;
    painter.fillRect(0, 0, w, h, QColor(220, 30, 30));
    painter.fillRect(w, 0, size.width() - w, h, QColor(30, 200, 40));
    painter.fillRect(0, h, w, size.height() - h, QColor(30, 40, 210));
    painter.fillRect(w, h, size.width() - w, size.height() - h, QColor(240, 240, 240));
    return image;
}

// Encodes with Qt's own writer for the named format. If the writer is missing or fails, the result
// is empty, which is why otherFormatsDecodedByContent checks for non-empty bytes first.
QByteArray saved(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// libjpeg writes an Adobe marker and inverted ink values for CMYK, as Photoshop does.
QByteArray cmykJpeg(const QSize& size, const uchar cmykInverted[4])
{
    // The destructor releases the libjpeg compressor and the memory destination buffer on every
    // way out of the function. This includes the normal return, which copies the bytes out before
    // the guard is destroyed.
    struct Guard {
        jpeg_compress_struct cinfo{};
        jpeg_error_mgr err{};
        unsigned char* buffer = nullptr;
        unsigned long length = 0;
        ~Guard()
        {
            jpeg_destroy_compress(&cinfo);
            std::free(buffer);
        }
    } g;
    g.cinfo.err = jpeg_std_error(&g.err);
    jpeg_create_compress(&g.cinfo);
    // libjpeg allocates the output buffer itself and fills in buffer and length as it writes; the
    // Guard frees that buffer with std::free.
    jpeg_mem_dest(&g.cinfo, &g.buffer, &g.length);
    g.cinfo.image_width = JDIMENSION(size.width());
    g.cinfo.image_height = JDIMENSION(size.height());
    // The colour space and component count must be set before jpeg_set_defaults, because that call
    // picks the file's colour space from in_color_space.
    g.cinfo.input_components = 4;
    g.cinfo.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&g.cinfo);
    jpeg_set_quality(&g.cinfo, 95, TRUE);
    jpeg_start_compress(&g.cinfo, TRUE);
    // One row of identical pixels is reused for every scanline, so the whole picture is a single
    // colour.
    QByteArray row(size.width() * 4, Qt::Uninitialized);
    for (int x = 0; x < size.width(); ++x)
        std::memcpy(row.data() + 4 * x, cmykInverted, 4);
    // jpeg_write_scanlines advances next_scanline by the number of lines written, so this loop
    // writes exactly image_height rows, one per call.
    while (g.cinfo.next_scanline < g.cinfo.image_height) {
        JSAMPROW line = reinterpret_cast<JSAMPROW>(row.data());
        jpeg_write_scanlines(&g.cinfo, &line, 1);
    }
    jpeg_finish_compress(&g.cinfo);
    // Copies the bytes into a QByteArray that owns them, because g.buffer is freed when the guard
    // goes out of scope.
    return QByteArray(reinterpret_cast<const char*>(g.buffer), qsizetype(g.length));
}

// The offset just past the SOS segment's header: everything the header reader needs.
qsizetype headerEnd(const QByteArray& jpeg)
{
    // Finds the first SOS marker (FF DA). The two bytes after it give the segment length,
    // big-endian and counting themselves but not the marker. For a length of 12 the result is sos
    // + 14, the first byte of scan data. The result is -1 when there is no SOS.
    const qsizetype sos = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    if (sos < 0)
        return -1;
    const int length = (uchar(jpeg[sos + 2]) << 8) | uchar(jpeg[sos + 3]);
    return sos + 2 + length;
}

// Compares only red, green and blue; alpha is ignored. The default tolerance of 12 absorbs JPEG
// loss, and the Qt comparison test narrows it to 3.
bool near(QRgb a, QColor b, int tolerance = 12)
{
    return qAbs(qRed(a) - b.red()) <= tolerance && qAbs(qGreen(a) - b.green()) <= tolerance &&
           qAbs(qBlue(a) - b.blue()) <= tolerance;
}

// On failure the message shows both colours as #rrggbb names, so a swapped channel is obvious in
// the log.
#define QVERIFY_NEAR_COLOR(pixel, color)                                                                               \
    QVERIFY2(near(pixel, color),                                                                                       \
             qPrintable(QStringLiteral("got %1, expected %2").arg(QColor(pixel).name(), QColor(color).name())))

// Samples the centre of each quadrant, away from the edges where JPEG blocks and scaling blend
// colours. For 400x300 the samples are (100,75), (300,75), (100,225) and (300,225).
void verifyQuadrants(const QImage& image)
{
    const int w = image.width(), h = image.height();
    QVERIFY_NEAR_COLOR(image.pixel(w / 4, h / 4), QColor(220, 30, 30));
    QVERIFY_NEAR_COLOR(image.pixel(3 * w / 4, h / 4), QColor(30, 200, 40));
    QVERIFY_NEAR_COLOR(image.pixel(w / 4, 3 * h / 4), QColor(30, 40, 210));
    QVERIFY_NEAR_COLOR(image.pixel(3 * w / 4, 3 * h / 4), QColor(240, 240, 240));
}

} // namespace

// QtTest runs each private slot in declaration order, and each _data slot supplies the rows for
// the slot of the same name without the suffix.
class TestPicture : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void jpegHeaderGivesSize_data();
    void jpegHeaderGivesSize();
    void sizeComesFromHeaderAlone_data();
    void sizeComesFromHeaderAlone();

    void decodeFitsBox_data();
    void decodeFitsBox();
    void dctScaleIsLargestReductionCoveringFit_data();
    void dctScaleIsLargestReductionCoveringFit();
    void largePhotoIntoSmallBox();

    void otherFormatsDecodedByContent_data();
    void otherFormatsDecodedByContent();

    void undecodableBytesAreKept_data();
    void undecodableBytesAreKept();
    void truncatedJpegBodyStillDecodes();
    void damagedJpegNeverCrashes();
    void hostileHeadersFoundByFuzzing_data();
    void hostileHeadersFoundByFuzzing();
    void emptyAndNullPictures();

    void grayscaleJpeg();
    void cmykJpeg();
    void encodedJpegDecodesLikeQt();

private:
    // At 4000x3000 each DCT scale from 1/8 to 1 gives a distinct size, from 500x375 up to full
    // size.
    QByteArray m_big;   // 4000x3000 JPEG
    QByteArray m_small; // 400x300 JPEG
};

void TestPicture::initTestCase()
{
    // Quality 80 keeps the large file smaller; the small one uses 90 because its pixels are
    // compared against Qt's decoder.
    m_big = jpeg::encode(quadrants(QSize(4000, 3000)), 80);
    m_small = jpeg::encode(quadrants(QSize(400, 300)), 90);
    // Confirms the encoder's output is recognised as JPEG, so a later failure points at reading
    // rather than at writing.
    QVERIFY(jpeg::looksLikeJpeg(m_big));
    QVERIFY(jpeg::looksLikeJpeg(m_small));
}

void TestPicture::jpegHeaderGivesSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1x1") << QSize(1, 1);
    QTest::newRow("odd") << QSize(17, 333);
    QTest::newRow("landscape") << QSize(800, 600);
    QTest::newRow("portrait") << QSize(300, 401);
}

// The header reader and Picture must agree with the encoded size. The format name is lowercase
// "jpeg", and a successful Picture has an empty error string.
void TestPicture::jpegHeaderGivesSize()
{
    QFETCH(QSize, size);
    const QByteArray bytes = jpeg::encode(quadrants(size));
    QSize read;
    QString error;
    QVERIFY(jpeg::readSize(bytes, &read, &error));
    QCOMPARE(read, size);
    const Picture picture = Picture::fromBytes(bytes);
    QVERIFY(picture.isDecodable());
    QCOMPARE(picture.format(), QByteArray("jpeg"));
    QCOMPARE(picture.size(), size);
    QVERIFY(picture.errorString().isEmpty());
}

void TestPicture::sizeComesFromHeaderAlone_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QByteArray>("format");

    // Cut right after the scan header: no pixel data left, so a size can only come from the header.
    const QByteArray big = m_big.left(headerEnd(m_big));
    QTest::newRow("jpeg 4000x3000") << big << QSize(4000, 3000) << QByteArray("jpeg");
    const QByteArray png = saved(quadrants(QSize(640, 480)), "PNG");
    // Cuts the PNG just after the first "IDAT" tag. IHDR with the width and height survives, but
    // no compressed image data does.
    QTest::newRow("png") << png.left(png.indexOf("IDAT") + 4) << QSize(640, 480) << QByteArray("png");
}

// Passes only if Picture takes the format and size from the header without needing decodable
// pixels.
void TestPicture::sizeComesFromHeaderAlone()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QFETCH(QByteArray, format);
    const Picture picture = Picture::fromBytes(bytes);
    QVERIFY2(picture.isDecodable(), qPrintable(picture.errorString()));
    QCOMPARE(picture.format(), format);
    QCOMPARE(picture.size(), size);
}

void TestPicture::decodeFitsBox_data()
{
    QTest::addColumn<QSize>("natural");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("expected");
    // The expected sizes keep the aspect ratio and truncate. For 300x400 into 300x225 the scale is
    // 225/400 = 0.5625, giving a width of 168.75, kept as 168. The sliver row shows a height that
    // truncates to 0 is raised to 1. The enlarge row shows fitting also scales up, and an empty
    // box means the natural size.
    QTest::newRow("reduce, width bound") << QSize(400, 300) << QSize(200, 200) << QSize(200, 150);
    QTest::newRow("reduce, height bound") << QSize(300, 400) << QSize(300, 225) << QSize(168, 225);
    QTest::newRow("enlarge") << QSize(400, 300) << QSize(1000, 1000) << QSize(1000, 750);
    QTest::newRow("exact") << QSize(400, 300) << QSize(400, 300) << QSize(400, 300);
    QTest::newRow("no box: natural") << QSize(400, 300) << QSize() << QSize(400, 300);
    QTest::newRow("sliver keeps a pixel") << QSize(1000, 10) << QSize(50, 50) << QSize(50, 1);
}

void TestPicture::decodeFitsBox()
{
    QFETCH(QSize, natural);
    QFETCH(QSize, box);
    QFETCH(QSize, expected);
    // Runs each row through JPEG, with its DCT reduction path, and through PNG, with the generic
    // path, so both give the same fitted size.
    for (const char* format : {"JPEG", "PNG"}) {
        const QByteArray bytes =
            QByteArray(format) == "JPEG" ? jpeg::encode(quadrants(natural), 95) : saved(quadrants(natural), format);
        const Picture picture = Picture::fromBytes(bytes);
        QString error;
        const QImage image = picture.decode(box, &error);
        QVERIFY2(!image.isNull(), qPrintable(error));
        QCOMPARE(image.size(), expected);
        // A result only a few pixels tall, like the 50x1 sliver, cannot show four quadrants, so
        // colours are checked only on taller results.
        if (expected.height() > 8)
            verifyQuadrants(image);
    }
}

void TestPicture::dctScaleIsLargestReductionCoveringFit_data()
{
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("decoded");
    // Each box maps to the size jpeg::decode itself returns for the 4000x3000 picture: the
    // smallest DCT scale that still covers the size fitted into the box. For 501x376 the fit is
    // about 501x375.75, so 1/8 (500x375) is too small and 1/4 (1000x750) is used. For the tall
    // 300x1000 box the fit is 300x225, so 1/8 is enough.
    QTest::newRow("1/8") << QSize(300, 225) << QSize(500, 375);
    QTest::newRow("1/8 at its limit") << QSize(500, 375) << QSize(500, 375);
    QTest::newRow("tall box uses the fitted size") << QSize(300, 1000) << QSize(500, 375);
    QTest::newRow("1/4") << QSize(501, 376) << QSize(1000, 750);
    QTest::newRow("1/2") << QSize(1001, 751) << QSize(2000, 1500);
    QTest::newRow("whole") << QSize(2001, 1501) << QSize(4000, 3000);
    QTest::newRow("no box") << QSize() << QSize(4000, 3000);
}

// Unlike Picture::decode, the codec returns the DCT-reduced image without scaling it to the box,
// and every row expects Format_RGB32.
void TestPicture::dctScaleIsLargestReductionCoveringFit()
{
    QFETCH(QSize, box);
    QFETCH(QSize, decoded);
    QString error;
    const QImage image = jpeg::decode(m_big, box, &error);
    QVERIFY2(!image.isNull(), qPrintable(error));
    QCOMPARE(image.size(), decoded);
    QCOMPARE(image.format(), QImage::Format_RGB32);
}

// Because each DCT scale doubles the last, the chosen reduction is less than twice the fit on each
// side. Picture then scales the result to the box, which 4000x3000 matches exactly in aspect
// ratio.
void TestPicture::largePhotoIntoSmallBox()
{
    const QSize box(300, 225);
    QString error;
    const QImage reduced = jpeg::decode(m_big, box, &error);
    QVERIFY2(!reduced.isNull(), qPrintable(error));
    QVERIFY(reduced.width() <= 2 * box.width() && reduced.height() <= 2 * box.height());

    const Picture picture = Picture::fromBytes(m_big);
    QCOMPARE(picture.size(), QSize(4000, 3000));
    const QImage shown = picture.decode(box, &error);
    QCOMPARE(shown.size(), box);
    verifyQuadrants(shown);
}

// Each format must be recognised from the bytes alone, with no file name, and reported by a
// lowercase name.
void TestPicture::otherFormatsDecodedByContent_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("png") << saved(quadrants(QSize(120, 80)), "PNG") << QByteArray("png");
    QTest::newRow("bmp") << saved(quadrants(QSize(120, 80)), "BMP") << QByteArray("bmp");
    QTest::newRow("ppm") << saved(quadrants(QSize(120, 80)), "PPM") << QByteArray("ppm");
}

void TestPicture::otherFormatsDecodedByContent()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, format);
    QVERIFY(!bytes.isEmpty());
    const Picture picture = Picture::fromBytes(bytes);
    QVERIFY2(picture.isDecodable(), qPrintable(picture.errorString()));
    QCOMPARE(picture.format(), format);
    QCOMPARE(picture.size(), QSize(120, 80));
    QCOMPARE(picture.bytes(), bytes);

    const QImage natural = picture.decode();
    QCOMPARE(natural.size(), QSize(120, 80));
    verifyQuadrants(natural);
    // 120x80 into a 60x60 box scales by 0.5, giving 60x40.
    const QImage small = picture.decode(QSize(60, 60));
    QCOMPARE(small.size(), QSize(60, 40));
    verifyQuadrants(small);
}

void TestPicture::undecodableBytesAreKept_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray noise(5000, Qt::Uninitialized);
    // A linear congruential generator with a fixed seed gives the same noise on every run. Its top
    // byte is used because the low bits of such a generator repeat quickly.
    quint32 seed = 12345;
    for (char& c : noise) {
        seed = seed * 1664525u + 1013904223u;
        c = char(seed >> 24);
    }
    noise[0] = 'x'; // keep it from starting like any format
    QTest::newRow("noise") << noise;
    QTest::newRow("text") << QByteArray("this is not a picture\r\n");
    // Twenty bytes hold the start marker and part of the first segment, ending before any frame
    // header gives a size.
    QTest::newRow("jpeg cut inside header") << m_small.left(20);
    // The JPEG start bytes send the data down the JPEG path, where the noise that follows must be
    // refused.
    QTest::newRow("jpeg marker then noise") << (QByteArray("\xFF\xD8\xFF", 3) + noise);
    QTest::newRow("png signature then noise") << (saved(quadrants(QSize(8, 8)), "PNG").left(8) + noise);
    QTest::newRow("nul bytes") << QByteArray(64, '\0');
}

void TestPicture::undecodableBytesAreKept()
{
    QFETCH(QByteArray, bytes);
    const QByteArray original(bytes.constData(), bytes.size()); // a deep copy to compare with
    const Picture picture = Picture::fromBytes(bytes);
    QVERIFY(!picture.isNull());
    QVERIFY(!picture.isDecodable());
    // The message must be a fixed prefix followed by some reason, so the prefix alone does not
    // pass.
    QVERIFY2(picture.errorString().startsWith(QStringLiteral("Не удалось прочитать изображение: ")),
             qPrintable(picture.errorString()));
    QVERIFY(picture.errorString().size() > QStringLiteral("Не удалось прочитать изображение: ").size());
    QString error;
    // A failed decode reports through its error argument the same message Picture already holds.
    QVERIFY(picture.decode(QSize(100, 100), &error).isNull());
    QCOMPARE(error, picture.errorString());
    QCOMPARE(picture.bytes(), original);

    // Straight to the codec too: a null image and a message, never a crash.
    error.clear();
    // The jpeg codec is also given the non-JPEG rows, and must return a null image with a message
    // rather than misread them.
    QVERIFY(jpeg::decode(bytes, QSize(50, 50), &error).isNull());
    QVERIFY(!error.isEmpty());
}

void TestPicture::truncatedJpegBodyStillDecodes()
{
    // A valid header with half the scan data: the decoder fills in the rest with a warning.
    const QByteArray half = m_small.left(m_small.size() / 2);
    // The header is whole, so the picture counts as decodable and knows its size even though half
    // the scan data is gone.
    const Picture picture = Picture::fromBytes(half);
    QVERIFY(picture.isDecodable());
    QCOMPARE(picture.size(), QSize(400, 300));
    const QImage image = picture.decode(QSize(200, 150));
    QCOMPARE(image.size(), QSize(200, 150));
    // (50,30) lies in the top-left quadrant of the 200x150 result. The top rows come from the
    // first half of the scan data, which survived the cut.
    QVERIFY_NEAR_COLOR(image.pixel(50, 30), QColor(220, 30, 30));
    QCOMPARE(picture.bytes(), half);
}

void TestPicture::damagedJpegNeverCrashes()
{
    // Cuts and flipped bytes all over the file, the header included: each either
    // decodes to the fitted size or fails with a message; the bytes stay as given.
    const QByteArray source = jpeg::encode(quadrants(QSize(160, 120)), 90);
    quint32 seed = 2024;
    // Returns a value in [0, n) taken from bits above the lowest eight of the generator state.
    auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % quint32(n));
    };
    // Every fourth round truncates the file and the others overwrite bytes. Rounds divisible by 3
    // overwrite up to 20 bytes and the rest up to 3. Odd rounds may hit anywhere, and even rounds
    // only the first 700 bytes.
    for (int round = 0; round < 400; ++round) {
        QByteArray bytes = source;
        if (round % 4 == 0) {
            // Keeps at least the first 3 bytes and drops at least one byte, so each truncation
            // really shortens the file.
            bytes.truncate(3 + next(int(bytes.size()) - 3));
        } else {
            const int flips = 1 + next(round % 3 == 0 ? 20 : 3);
            const int span = round % 2 ? int(bytes.size()) : qMin(int(bytes.size()), 700); // often in the header
            for (int i = 0; i < flips; ++i)
                bytes[3 + next(span - 3)] = char(next(256));
        }
        const QByteArray original(bytes.constData(), bytes.size());
        const Picture picture = Picture::fromBytes(bytes);
        QCOMPARE(picture.bytes(), original);
        if (!picture.isDecodable()) {
            QVERIFY(!picture.errorString().isEmpty());
            continue;
        }
        QString error;
        const QSize box(64, 64);
        const QImage image = picture.decode(box, &error);
        if (image.isNull())
            QVERIFY(!error.isEmpty());
        else
            QCOMPARE(image.size(), Picture::fitSize(picture.size(), box));
    }
}

void TestPicture::emptyAndNullPictures()
{
    // A default Picture is null; a Picture made from empty bytes is not null, though both are
    // empty and undecodable.
    const Picture none;
    QVERIFY(none.isNull());
    QVERIFY(none.isEmpty());
    QVERIFY(!none.isDecodable());
    QVERIFY(none.decode(QSize(10, 10)).isNull());

    const Picture empty = Picture::fromBytes(QByteArray());
    QVERIFY(!empty.isNull());
    QVERIFY(empty.isEmpty());
    QVERIFY(!empty.isDecodable());
    // Empty bytes are not an error: no message, an invalid size, and decode clears the caller's
    // error string.
    QVERIFY(empty.errorString().isEmpty());
    QVERIFY(!empty.size().isValid());
    // The error starts non-empty so the test can tell that decode actually wrote to it.
    QString error = QStringLiteral("untouched?");
    QVERIFY(empty.decode(QSize(10, 10), &error).isNull());
    QVERIFY(error.isEmpty());
}

// A one-component JPEG must still decode to RGB32. Black fills the left half and grey 200 the
// right half, and samples at x 8 and 56 stay clear of the edge at 32.
void TestPicture::grayscaleJpeg()
{
    QImage gray(64, 48, QImage::Format_Grayscale8);
    gray.fill(0);
    QPainter(&gray).fillRect(32, 0, 32, 48, QColor(200, 200, 200));
    const QByteArray bytes = jpeg::encode(gray, 95);
    const Picture picture = Picture::fromBytes(bytes);
    QVERIFY(picture.isDecodable());
    const QImage image = picture.decode();
    QCOMPARE(image.size(), QSize(64, 48));
    QCOMPARE(image.format(), QImage::Format_RGB32);
    QVERIFY_NEAR_COLOR(image.pixel(8, 24), QColor(0, 0, 0));
    QVERIFY_NEAR_COLOR(image.pixel(56, 24), QColor(200, 200, 200));
}

void TestPicture::cmykJpeg()
{
    const uchar red[4] = {255, 0, 0, 255}; // inverted: no cyan ink, full magenta and yellow, no black
    const QByteArray bytes = ::cmykJpeg(QSize(40, 30), red);
    const Picture picture = Picture::fromBytes(bytes);
    QVERIFY2(picture.isDecodable(), qPrintable(picture.errorString()));
    QCOMPARE(picture.size(), QSize(40, 30));
    QString error;
    // An empty QSize asks for the natural size.
    const QImage image = picture.decode(QSize(), &error);
    QVERIFY2(!image.isNull(), qPrintable(error));
    QVERIFY_NEAR_COLOR(image.pixel(20, 15), QColor(255, 0, 0));
    const QImage reduced = picture.decode(QSize(10, 10));
    // 40x30 into a 10x10 box scales by 0.25, so the height 7.5 truncates to 7.
    QCOMPARE(reduced.size(), QSize(10, 7));
    QVERIFY_NEAR_COLOR(reduced.pixel(5, 3), QColor(255, 0, 0));
}

void TestPicture::encodedJpegDecodesLikeQt()
{
    // Qt's own reader is an independent check of channel order and colour conversion.
    const QImage ours = jpeg::decode(m_small, QSize(), nullptr);
    const QImage qt = QImage::fromData(m_small, "JPEG").convertToFormat(QImage::Format_RGB32);
    QVERIFY(!qt.isNull());
    QCOMPARE(ours.size(), qt.size());
    // Samples a sparse grid starting at (5,5), stepping 41 pixels across and 37 down.
    for (int y = 5; y < ours.height(); y += 37)
        for (int x = 5; x < ours.width(); x += 41)
            QVERIFY2(near(ours.pixel(x, y), QColor(qt.pixel(x, y)), 3),
                     qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
}

void TestPicture::hostileHeadersFoundByFuzzing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // When true, each decode must fit inside its box; when false, each decode must return a null
    // image and a message.
    QTest::addColumn<bool>("shown"); // decodes to something, or is refused

    // A GIF whose frame is far larger than the screen its header states: shown within the box.
    QTest::newRow("gif frame larger than its screen")
        << QByteArray::fromBase64("R0lGODlhEAAMJ/MLAAAAAOno7y4uLlMAAABdXXR0dIuLiz+iorm5iVDR0egAAAAA+QQAAAAh/QQAy8vLAywAAAAADQAAABAADAAACzs=")
        << true;
    // 196 bytes claiming 25,872 x 27,248 pixels: refused at once instead of seconds of decoding.
    QTest::newRow("jpeg claiming 700 megapixels")
        << QByteArray::fromBase64(
               "/9j/4AAQSkZJRgABAQACAQABAAD/2wBDAAMCAgICAgMCAgIDAgMDBgQEBAQECAYGBQYJJggKCgkICQkKDA8MCgsOCwkJDRENDg8QEBEQ"
               "CgwSExIQEw8QEBD/2wBDAQNHSQMDBAMECAQECBALR0lGNgkLEBAQEBAQEBAQEBAQEBcQEBAQEBAQEBAQEBAQEBAQEBAmEBAQEBAQEBAQEBD/"
               "wAARCGpwZRADAREAAhEBAxEBEQchUv/aAAwDAQACEQMRAP8pOQ==")
        << false;
    // 77 bytes claiming a 1,040 x 16,396 screen: refused instead of a quarter second and 70 MB per look.
    QTest::newRow("gif claiming 17 megapixels") << QByteArray::fromBase64("R0lGODlhEAQMQPMLAAAAAOno7y4uLlMAAABdXXR0dIuLiz+iorm5iVDR0egAAAAA+QQAAAT9ACEAy8vLAywAAAAADQAAABAADAAABDs=") << false;
}

void TestPicture::hostileHeadersFoundByFuzzing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, shown);

    const Picture picture = Picture::fromBytes(bytes);
    QCOMPARE(picture.bytes(), bytes);
    // Each box is decoded separately, including a non-4:3 box, so a limit tied to one box size
    // alone would not pass.
    for (const QSize box : {QSize(300, 225), QSize(110, 70), QSize(64, 64)}) {
        QString error;
        const QImage image = picture.decode(box, &error);
        QCOMPARE(!image.isNull(), shown);
        if (shown) {
            QVERIFY(image.width() <= box.width() && image.height() <= box.height());
        } else {
            QVERIFY(!error.isEmpty());
        }
    }
}

// QTEST_MAIN creates the application object, which the QPainter and QImage code in these tests
// runs under.
QTEST_MAIN(TestPicture)
#include "tst_picture.moc"
