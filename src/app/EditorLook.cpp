/*
 * Sets palettes and fonts on a group box and its direct children so the box's caption can differ
 * from its contents: caption colours and bold weight go on the box, then each direct child is set
 * back to the standard text colours or the normal weight; deeper descendants are left alone.
 */
#include "EditorLook.h"

#include <QApplication>
#include <QGroupBox>
#include <QPalette>

namespace {

void setEveryGroup(QPalette& palette, QPalette::ColorRole role, const QColor& colour)
{
    // All three groups are set, so the colour holds when the window is inactive or the widget is
    // disabled.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, role, colour);
}

} // namespace

namespace EditorLook {

void setCaptionColour(QGroupBox* box, const QColor& colour)
{
    QPalette own = box->palette();
    setEveryGroup(own, QPalette::WindowText, colour);
    setEveryGroup(own, QPalette::Text, colour);
    box->setPalette(own);
}

void keepChildTextColours(QWidget* box)
{
    // Taken from the application, not the box, so the children get the standard colours even after
    // setCaptionColour has recoloured the box.
    const QPalette standard = QApplication::palette();
    for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QPalette p = child->palette();
        for (const auto role : {QPalette::WindowText, QPalette::Text})
            for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                p.setColor(group, role, standard.color(group, role));
        child->setPalette(p);
    }
}

void setBoldCaption(QGroupBox* box)
{
    QFont bold = box->font();
    bold.setBold(true);
    box->setFont(bold);
    // Said explicitly, or the children would inherit the box's bold; only the weight, so a
    // link keeps its underline.
    for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QFont own = child->font();
        own.setBold(false);
        child->setFont(own);
    }
}

void setFieldBackground(QWidget* field, const QColor& colour)
{
    QPalette p = field->palette();
    setEveryGroup(p, QPalette::Base, colour);
    field->setPalette(p);
}

QColor viewBackground()
{
    return QColor(Qt::transparent);
}

} // namespace EditorLook
