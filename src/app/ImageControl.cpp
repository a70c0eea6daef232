#include "ImageControl.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

ImageControl::ImageControl(QWidget* parent) : QWidget(parent)
{
    // A 4000x3000 photo must not make a layout ask for 4000x3000 pixels.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void ImageControl::setPicture(const Picture& picture)
{
    m_picture = picture;
    dropCache();
    updateGeometry();
    update();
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
    return m_picture.errorString().isEmpty() ? m_decodeError : m_picture.errorString();
}

QRect ImageControl::pictureRect() const
{
    const QRect area = contentsRect();
    const QSize natural = m_picture.size();
    if (!m_picture.isDecodable() || natural.isEmpty() || area.isEmpty())
        return QRect();
    QSize shown = natural;
    if (m_stretch || natural.width() > area.width() || natural.height() > area.height())
        shown = Picture::fitSize(natural, area.size());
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
    m_cache = QImage();
    m_decodeError.clear();
    m_decodeFailed = false;
}

// Re-decodes only when the shown size outgrows the cache or falls below half
// of it; in between the cache is scaled while painting, so dragging a window
// smaller costs no decode and a 12-megapixel photo is not held at full size.
const QImage& ImageControl::imageFor(const QSize& devicePixels)
{
    if (m_decodeFailed)
        return m_cache;
    const QSize have = m_cache.size();
    const bool fits = !m_cache.isNull() && devicePixels.width() <= have.width() &&
                      devicePixels.height() <= have.height() && devicePixels.width() * 2 >= have.width() &&
                      devicePixels.height() * 2 >= have.height();
    if (fits)
        return m_cache;
    m_cache = m_picture.decode(devicePixels, &m_decodeError);
    m_decodeFailed = m_cache.isNull();
    return m_cache;
}

void ImageControl::paintEvent(QPaintEvent*)
{
    const QRect target = pictureRect();
    if (target.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    const QSize devicePixels(qMax(1, int(std::lround(target.width() * ratio))),
                             qMax(1, int(std::lround(target.height() * ratio))));
    const QImage& image = imageFor(devicePixels);
    if (image.isNull())
        return;
    QPainter painter(this);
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
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QWidget::mouseReleaseEvent(event);
    if (click)
        emit clicked();
}
