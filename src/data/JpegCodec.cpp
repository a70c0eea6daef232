#include "JpegCodec.h"

#include <QtEndian>

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE and size_t declared first
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>

namespace jpeg {

namespace {

// A decode larger than this is refused rather than attempted (200 MB of RGB32). No screen shows
// more, and the program always asks for the size it shows, so only a header that lies about its
// size (a few hundred bytes claiming 65,000 x 65,000) gets here; it costs nothing instead of
// seconds and hundreds of megabytes.
constexpr qint64 kMaxOutputPixels = qint64(50) * 1000 * 1000;
// Even scaled, every block of the picture is decoded: a header claiming more than this (eight
// times any camera's) is refused before seconds go into a file of a few hundred bytes.
constexpr qint64 kMaxNaturalPixels = qint64(400) * 1000 * 1000;

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kRgb32Space = JCS_EXT_BGRX; // QImage::Format_RGB32 is 0xffRRGGBB in native order
#else
constexpr J_COLOR_SPACE kRgb32Space = JCS_EXT_XRGB;
#endif

// libjpeg reports fatal errors through error_exit, which must not return: we
// jump back to the call that set jump. Warnings are kept, never printed.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    char warning[JMSG_LENGTH_MAX];
};

[[noreturn]] void errorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void outputMessage(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (err->warning[0] == '\0')
        (*cinfo->err->format_message)(cinfo, err->warning);
}

void installErrorManager(ErrorManager& err)
{
    std::memset(&err, 0, sizeof err);
    jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.output_message = outputMessage;
}

// Each step runs under its own setjmp and keeps no C++ object alive across it,
// so a longjmp out of libjpeg skips no destructor.
class Decoder {
public:
    explicit Decoder(const QByteArray& bytes)
    {
        installErrorManager(m_err);
        m_cinfo.err = &m_err.pub;
        if (setjmp(m_err.jump))
            return;
        jpeg_create_decompress(&m_cinfo);
        jpeg_mem_src(&m_cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()),
                     static_cast<unsigned long>(bytes.size()));
        m_ready = true;
    }
    ~Decoder() { jpeg_destroy_decompress(&m_cinfo); }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    bool readHeader()
    {
        if (!m_ready)
            return false;
        if (setjmp(m_err.jump))
            return false;
        return jpeg_read_header(&m_cinfo, TRUE) == JPEG_HEADER_OK;
    }

    QSize naturalSize() const { return QSize(int(m_cinfo.image_width), int(m_cinfo.image_height)); }

    // Picks the largest reduction whose output still covers need.
    bool chooseScale(const QSize& need)
    {
        if (setjmp(m_err.jump))
            return false;
        m_cmyk = m_cinfo.jpeg_color_space == JCS_CMYK || m_cinfo.jpeg_color_space == JCS_YCCK;
        m_cinfo.out_color_space = m_cmyk ? JCS_CMYK : kRgb32Space;
        m_cinfo.scale_num = 1;
        m_cinfo.scale_denom = 1;
        if (need.isValid() && !need.isEmpty()) {
            for (unsigned denom : {8u, 4u, 2u}) {
                m_cinfo.scale_denom = denom;
                jpeg_calc_output_dimensions(&m_cinfo);
                if (int(m_cinfo.output_width) >= need.width() && int(m_cinfo.output_height) >= need.height())
                    return true;
            }
            m_cinfo.scale_denom = 1;
        }
        jpeg_calc_output_dimensions(&m_cinfo);
        return true;
    }

    QSize outputSize() const { return QSize(int(m_cinfo.output_width), int(m_cinfo.output_height)); }

    // Decodes into an RGB32 buffer of outputSize(); rows are 4 bytes a pixel in
    // both the direct and the CMYK case, so CMYK is converted in place.
    bool readInto(uchar* bits, qsizetype bytesPerLine)
    {
        if (setjmp(m_err.jump))
            return false;
        jpeg_start_decompress(&m_cinfo);
        while (m_cinfo.output_scanline < m_cinfo.output_height) {
            JSAMPROW row = bits + qsizetype(m_cinfo.output_scanline) * bytesPerLine;
            if (jpeg_read_scanlines(&m_cinfo, &row, 1) != 1)
                break; // a suspending source only; the memory source never suspends
            if (m_cmyk)
                cmykToRgb32(row, m_cinfo.output_width);
        }
        jpeg_finish_decompress(&m_cinfo);
        return true;
    }

    QString message() const { return QString::fromLocal8Bit(m_err.message); }

private:
    // Adobe writes CMYK inverted (0 = full ink), which is what nearly every
    // CMYK JPEG in the wild is; others are inverted here to match.
    void cmykToRgb32(uchar* row, JDIMENSION width) const
    {
        const bool inverted = m_cinfo.saw_Adobe_marker;
        auto* out = reinterpret_cast<QRgb*>(row);
        for (JDIMENSION x = 0; x < width; ++x) {
            int c = row[4 * x], m = row[4 * x + 1], y = row[4 * x + 2], k = row[4 * x + 3];
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                y = 255 - y;
                k = 255 - k;
            }
            out[x] = qRgb(c * k / 255, m * k / 255, y * k / 255);
        }
    }

    jpeg_decompress_struct m_cinfo{};
    ErrorManager m_err;
    bool m_ready = false;
    bool m_cmyk = false;
};

QString notJpegMessage()
{
    return QStringLiteral("Not a JPEG file: starts with wrong bytes");
}

void setError(QString* error, const QString& message)
{
    if (error)
        *error = message;
}

} // namespace

bool looksLikeJpeg(const QByteArray& bytes)
{
    return bytes.size() >= 3 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xD8 && uchar(bytes[2]) == 0xFF;
}

bool readSize(const QByteArray& bytes, QSize* size, QString* error)
{
    if (!looksLikeJpeg(bytes)) {
        setError(error, notJpegMessage());
        return false;
    }
    Decoder decoder(bytes);
    if (!decoder.readHeader()) {
        setError(error, decoder.message());
        return false;
    }
    if (size)
        *size = decoder.naturalSize();
    return true;
}

QImage decode(const QByteArray& bytes, const QSize& box, QString* error)
{
    if (!looksLikeJpeg(bytes)) {
        setError(error, notJpegMessage());
        return QImage();
    }
    Decoder decoder(bytes);
    if (!decoder.readHeader()) {
        setError(error, decoder.message());
        return QImage();
    }
    const QSize natural = decoder.naturalSize();
    if (qint64(natural.width()) * natural.height() > kMaxNaturalPixels) {
        setError(error, QStringLiteral("Image too large to decode: %1x%2").arg(natural.width()).arg(natural.height()));
        return QImage();
    }
    QSize need;
    if (box.isValid() && !box.isEmpty())
        need = decoder.naturalSize().scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    if (!decoder.chooseScale(need)) {
        setError(error, decoder.message());
        return QImage();
    }
    const QSize out = decoder.outputSize();
    if (out.isEmpty() || qint64(out.width()) * out.height() > kMaxOutputPixels) {
        setError(error, QStringLiteral("Image too large to decode: %1x%2").arg(out.width()).arg(out.height()));
        return QImage();
    }
    QImage image(out, QImage::Format_RGB32);
    if (image.isNull()) {
        setError(error, QStringLiteral("Not enough memory to decode %1x%2").arg(out.width()).arg(out.height()));
        return QImage();
    }
    if (!decoder.readInto(image.bits(), image.bytesPerLine())) {
        setError(error, decoder.message());
        return QImage();
    }
    return image;
}

namespace {

class Encoder {
public:
    Encoder()
    {
        installErrorManager(m_err);
        m_cinfo.err = &m_err.pub;
    }
    ~Encoder()
    {
        if (m_created)
            jpeg_destroy_compress(&m_cinfo);
        std::free(m_buffer);
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    bool run(const QImage& image, bool gray, int quality)
    {
        if (setjmp(m_err.jump))
            return false;
        jpeg_create_compress(&m_cinfo);
        m_created = true;
        jpeg_mem_dest(&m_cinfo, &m_buffer, &m_size);
        m_cinfo.image_width = JDIMENSION(image.width());
        m_cinfo.image_height = JDIMENSION(image.height());
        m_cinfo.input_components = gray ? 1 : 4;
        m_cinfo.in_color_space = gray ? JCS_GRAYSCALE : kRgb32Space;
        jpeg_set_defaults(&m_cinfo);
        jpeg_set_quality(&m_cinfo, quality, TRUE);
        jpeg_start_compress(&m_cinfo, TRUE);
        while (m_cinfo.next_scanline < m_cinfo.image_height) {
            // libjpeg's row type is not const, but it only reads input rows.
            JSAMPROW row = const_cast<uchar*>(image.constScanLine(int(m_cinfo.next_scanline)));
            jpeg_write_scanlines(&m_cinfo, &row, 1);
        }
        jpeg_finish_compress(&m_cinfo);
        return true;
    }

    QByteArray bytes() const { return QByteArray(reinterpret_cast<const char*>(m_buffer), qsizetype(m_size)); }

private:
    jpeg_compress_struct m_cinfo{};
    ErrorManager m_err;
    unsigned char* m_buffer = nullptr;
    unsigned long m_size = 0;
    bool m_created = false;
};

} // namespace

QByteArray encode(const QImage& image, int quality)
{
    if (image.isNull())
        return QByteArray();
    const bool gray = image.format() == QImage::Format_Grayscale8;
    const QImage input = gray ? image : image.convertToFormat(QImage::Format_RGB32);
    Encoder encoder;
    if (!encoder.run(input, gray, qBound(1, quality, 100)))
        return QByteArray();
    return encoder.bytes();
}

} // namespace jpeg
