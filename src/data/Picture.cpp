#include "Picture.h"

#include "JpegCodec.h"

#include <QBuffer>
#include <QImageReader>

namespace {

QString unreadableMessage(const QString& reason)
{
    return QStringLiteral("Не удалось прочитать изображение: %1").arg(reason);
}

// The reader works on a shared copy of the bytes: nothing is copied or changed.
struct ContentReader {
    explicit ContentReader(const QByteArray& bytes, const QByteArray& format = QByteArray())
    {
        // A stamp's photograph in any format other than JPEG stays under this (a 16-megapixel
        // PNG); a header that claims more is refused rather than decoded into a quarter gigabyte.
        static const bool limited = (QImageReader::setAllocationLimit(64), true);
        Q_UNUSED(limited);
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setFormat(format);
        reader.setDecideFormatFromContent(true);
    }
    QBuffer buffer;
    QImageReader reader;
};

} // namespace

Picture Picture::fromBytes(const QByteArray& bytes)
{
    Picture picture;
    picture.m_given = true;
    picture.m_bytes = bytes;
    if (bytes.isEmpty())
        return picture;

    if (jpeg::looksLikeJpeg(bytes)) {
        QString error;
        QSize size;
        if (!jpeg::readSize(bytes, &size, &error)) {
            picture.m_error = unreadableMessage(error);
            return picture;
        }
        picture.m_format = "jpeg";
        picture.m_size = size;
        picture.m_decodable = true;
        return picture;
    }

    ContentReader content(bytes);
    if (!content.reader.canRead()) {
        picture.m_error = unreadableMessage(content.reader.errorString());
        return picture;
    }
    picture.m_format = content.reader.format();
    QSize size = content.reader.size();
    if (!size.isValid()) {
        // This format's reader cannot tell its size from the header alone.
        const QImage image = content.reader.read();
        if (image.isNull()) {
            picture.m_error = unreadableMessage(content.reader.errorString());
            return picture;
        }
        size = image.size();
    }
    picture.m_size = size;
    picture.m_decodable = true;
    return picture;
}

QSize Picture::fitSize(const QSize& natural, const QSize& box)
{
    if (!natural.isValid() || natural.isEmpty() || !box.isValid() || box.isEmpty())
        return natural;
    return natural.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QImage Picture::decode(const QSize& box, QString* error) const
{
    if (!m_decodable) {
        if (error)
            *error = m_error;
        return QImage();
    }
    const QSize fit = fitSize(m_size, box);
    QString reason;
    QImage image;
    if (m_format == "jpeg") {
        image = jpeg::decode(m_bytes, fit, &reason);
        if (!image.isNull() && image.size() != fit)
            image = image.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        ContentReader content(m_bytes, m_format);
        if (fit != m_size)
            content.reader.setScaledSize(fit);
        image = content.reader.read();
        if (image.isNull())
            reason = content.reader.errorString();
        // Some formats state one size in their header and draw another (a GIF's screen and its
        // frame): what is shown still fits the box it was decoded for.
        else if (box.isValid() && (image.width() > box.width() || image.height() > box.height()))
            image = image.scaled(fitSize(image.size(), box), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (image.isNull() && error)
        *error = unreadableMessage(reason);
    return image;
}
