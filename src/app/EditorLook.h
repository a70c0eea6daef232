#pragma once

#include <QColor>

class QGroupBox;
class QWidget;

// The look shared by the two editors' panels: a caption that turns red in the
// edit appearance while the fields inside keep their colours, and fields that
// read like labels in the view appearance.
namespace EditorLook {

// The box's caption colour only; call keepChildTextColours once after the children exist.
void setCaptionColour(QGroupBox* box, const QColor& colour);
// The direct children keep the standard text colours whatever the box's caption uses.
void keepChildTextColours(QWidget* box);
// A bold caption over children in the normal font.
void setBoldCaption(QGroupBox* box);
// The field's base colour in every state (white to edit, viewBackground() to read).
void setFieldBackground(QWidget* field, const QColor& colour);
// A field in the view appearance lets the group box's own background through, so it reads as a
// label: the box's interior is drawn a shade off its palette's window colour by the style.
QColor viewBackground();

} // namespace EditorLook
