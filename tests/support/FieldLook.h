#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

// What a person sees of a field inside a group box: the colour drawn just inside the field's
// top edge, and the box's own colour drawn just left of the field (the gap to its caption).
struct FieldColours {
    QColor field;
    QColor box;
};

inline FieldColours fieldColours(QWidget* box, QWidget* field)
{
    const QImage shot = box->grab().toImage();
    const qreal scale = shot.devicePixelRatio();
    const auto pixel = [&](QPoint inBox) { return shot.pixelColor((QPointF(inBox) * scale).toPoint()); };
    const QPoint topLeft = field->mapTo(box, QPoint(0, 0));
    return {pixel(topLeft + QPoint(field->width() / 2, 2)), pixel(topLeft + QPoint(-2, field->height() / 2))};
}
