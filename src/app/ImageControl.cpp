/*
 * Shows a Picture scaled into the contents rectangle, decoding pixels at the size actually drawn
 * and caching them. setPicture stores the picture and drops the cache, which also advances a
 * generation counter. paintEvent works out pictureRect and its size in device pixels, then
 * imageFor either reuses the cache, starts a worker decode for large pictures when background
 * decoding is on, or decodes on the spot. A worker's result comes back as a queued call on the
 * application object and is kept only while the widget exists and the generation still matches. A
 * left press followed by a left release inside the widget emits clicked.
 */
#include "ImageControl.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>

#include <cmath>

ImageControl::ImageControl(QWidget* parent) : QWidget(parent)
{
    // A 4000x3000 photo must not make a layout ask for 4000x3000 pixels.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

namespace {
// Compared with the natural width times height, multiplied in qint64 so large dimensions cannot
// overflow int; 3000x2000 (6,000,000) goes to a worker, while 2000x2000 (exactly 4,000,000) does
// not, because the test is strictly greater.
constexpr qint64 kBackgroundFromPixels = 4'000'000;
}

void ImageControl::setPicture(const Picture& picture)
{
    m_picture = picture;
    // Advances the generation first, so a decode still running for the previous picture is thrown
    // away when it arrives.
    dropCache();
    updateGeometry();
    update();
    // Start now rather than at the first paint: the caller may go on loading other controls.
    const QSize devicePixels = shownDevicePixels();
    // An empty picture rectangle gives an invalid size, so nothing starts here; imageFor starts
    // the decode at the first paint instead.
    if (m_background && devicePixels.isValid() &&
        qint64(m_picture.width()) * m_picture.height() > kBackgroundFromPixels)
        startBackgroundDecode(devicePixels);
}

QSize ImageControl::shownDevicePixels() const
{
    const QRect target = pictureRect();
    if (target.isEmpty())
        return QSize();
    const qreal ratio = devicePixelRatioF();
    // Rounded, and at least 1 on each side: 101 logical pixels at ratio 1.5 give 151.5, which
    // rounds to 152.
    return QSize(qMax(1, int(std::lround(target.width() * ratio))), qMax(1, int(std::lround(target.height() * ratio))));
}

void ImageControl::startBackgroundDecode(const QSize& devicePixels)
{
    // A worker already busy with this exact size is left alone; a new size starts another worker
    // under a new generation, so the older result is dropped.
    if (m_decoding && m_decodingSize == devicePixels)
        return;
    m_decoding = true;
    m_decodingSize = devicePixels;
    const quint64 generation = ++m_generation;
    const Picture picture = m_picture; // shares the bytes
    // QPointer becomes null if the widget is destroyed before the worker finishes.
    QPointer<ImageControl> self(this);
    QThreadPool::globalInstance()->start([self, picture, devicePixels, generation] {
        QString error;
        QImage image = picture.decode(devicePixels, &error);
        // qApp is the context object, so the lambda runs on the application's thread even if the
        // widget is gone; the self check handles that case.
        QMetaObject::invokeMethod(
            qApp,
            [self, generation, image = std::move(image), error] {
                if (!self || self->m_generation != generation)
                    return;
                self->m_decoding = false;
                self->m_cache = image;
                self->m_decodeError = error;
                // A null image marks a failure, and imageFor then stops retrying until the next
                // dropCache.
                self->m_decodeFailed = image.isNull();
                self->update();
            },
            Qt::QueuedConnection);
    });
}

void ImageControl::clear()
{
    setPicture(Picture());
}

void ImageControl::setStretch(bool stretch)
{
    if (m_stretch == stretch)
        return;
    m_stretch = stretch;
    update();
}

QString ImageControl::errorString() const
{
    // The picture's own error comes first; the decode error only shows when the picture reports
    // none.
    return m_picture.errorString().isEmpty() ? m_decodeError : m_picture.errorString();
}

QRect ImageControl::pictureRect() const
{
    const QRect area = contentsRect();
    const QSize natural = m_picture.size();
    // Nothing is drawn for an undecodable picture, a picture with no size, or a widget with no
    // contents area.
    if (!m_picture.isDecodable() || natural.isEmpty() || area.isEmpty())
        return QRect();
    QSize shown = natural;
    // The picture goes through Picture::fitSize only when stretching or when it is larger than the
    // area in either dimension; otherwise it keeps its natural size.
    if (m_stretch || natural.width() > area.width() || natural.height() > area.height())
        shown = Picture::fitSize(natural, area.size());
    // Centred by integer division: a 200x100 picture in a 400x300 area at the origin starts at
    // (100,100); an odd leftover pixel falls to the right or bottom.
    return QRect(
        QPoint(area.left() + (area.width() - shown.width()) / 2, area.top() + (area.height() - shown.height()) / 2),
        shown);
}

QSize ImageControl::sizeHint() const
{
    return m_picture.size().isValid() ? m_picture.size() : QSize(100, 100);
}

void ImageControl::dropCache()
{
    ++m_generation;
    m_decoding = false;
    m_cache = QImage();
    m_decodeError.clear();
    m_decodeFailed = false;
}

// Re-decodes only when the shown size outgrows the cache or falls below half
// of it; in between the cache is scaled while painting, so dragging a window
// smaller costs no decode and a 12-megapixel photo is not held at full size.
bool ImageControl::cacheFits(const QSize& devicePixels) const
{
    // A 1000x800 cache fits a 600x500 target; a 400x300 target fails because 800 is less than
    // 1000, and a 1100x800 target fails because it is wider than the cache.
    const QSize have = m_cache.size();
    return !m_cache.isNull() && devicePixels.width() <= have.width() && devicePixels.height() <= have.height() &&
           devicePixels.width() * 2 >= have.width() && devicePixels.height() * 2 >= have.height();
}

const QImage& ImageControl::imageFor(const QSize& devicePixels)
{
    // After a failure the null cache is returned, so paint draws nothing instead of decoding again
    // on every paint.
    if (m_decodeFailed || cacheFits(devicePixels))
        return m_cache;
    if (m_background && qint64(m_picture.width()) * m_picture.height() > kBackgroundFromPixels) {
        // Shown when the worker is done; until then the older decode, if any, stands in.
        startBackgroundDecode(devicePixels);
        // This may be a null image, or one decoded at another size that paintEvent then scales.
        return m_cache;
    }
    // Decodes on the GUI thread during the paint.
    m_cache = m_picture.decode(devicePixels, &m_decodeError);
    m_decodeFailed = m_cache.isNull();
    return m_cache;
}

void ImageControl::paintEvent(QPaintEvent*)
{
    const QRect target = pictureRect();
    if (target.isEmpty())
        return;
    const QSize devicePixels = shownDevicePixels();
    const QImage& image = imageFor(devicePixels);
    if (image.isNull())
        return;
    QPainter painter(this);
    // Smooth filtering is turned on only when the cached image must be scaled to the target.
    if (image.size() != devicePixels)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
}

void ImageControl::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void ImageControl::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs the left button both pressed and released here, with the release inside the
    // widget's rectangle.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QWidget::mouseReleaseEvent(event);
    if (click)
        emit clicked();
}
