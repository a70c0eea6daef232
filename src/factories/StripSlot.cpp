/*
 * Creates and drives the controls of one factory-stamp slot, all parented to the given widget
 * rather than owned by the slot object. The text field sits at the top of the area with the two
 * tiny buttons stacked at its right, and the photo panel fills the rest below the text. The slot's
 * state lives in the widgets themselves: the key in a panel property, selection in the panel's
 * frame shape, and pending in the save button's visibility.
 */
#include "StripSlot.h"

#include "ImageControl.h"

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QVariant>

namespace {

constexpr int kTextHeight = 20;
constexpr int kTinyWidth = 26;
constexpr int kTinyHeight = 18;
constexpr int kGap = 2;

QPushButton* makeTinyButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    QFont font = button->font();
    // Shrinks the font to 80% but not below 6 points. For example, 9 pt becomes 7.2, and 7 pt
    // would give 5.6, so it is raised to 6.
    font.setPointSizeF(qMax(6.0, font.pointSizeF() * 0.8));
    button->setFont(font);
    button->setFocusPolicy(Qt::NoFocus);
    // Buttons start hidden, which is the not-pending state.
    button->hide();
    return button;
}

} // namespace

StripSlot::StripSlot(int number, QWidget* parent, const QRect& area) : m_number(number)
{
    const QString n = QString::number(number);
    // Example: an area 150 wide gives 150 - 26 - 2 = 122 for the text field and the panel, and the
    // buttons start at left + 124.
    const int fieldWidth = area.width() - kTinyWidth - kGap;

    m_text = new QLineEdit(parent);
    m_text->setObjectName(QStringLiteral("ZavodKleimo%1Text").arg(n));
    m_text->setGeometry(area.left(), area.top(), fieldWidth, kTextHeight);
    m_text->setReadOnly(true);

    m_save = makeTinyButton(parent, QStringLiteral("btnZKsave%1").arg(n), QStringLiteral("yes"));
    m_save->setGeometry(area.left() + fieldWidth + kGap, area.top(), kTinyWidth, kTinyHeight);
    m_cancel = makeTinyButton(parent, QStringLiteral("btnZKcancel%1").arg(n), QStringLiteral("no"));
    // The cancel button sits below save, at top + 18 + 2.
    m_cancel->setGeometry(area.left() + fieldWidth + kGap, area.top() + kTinyHeight + kGap, kTinyWidth, kTinyHeight);

    m_panel = new QFrame(parent);
    m_panel->setObjectName(QStringLiteral("ZavodKleimo%1").arg(n));
    // The panel starts 22 pixels below the area's top and takes the remaining height.
    m_panel->setGeometry(area.left(), area.top() + kTextHeight + kGap, fieldWidth, area.height() - kTextHeight - kGap);
    m_panel->setFrameShape(QFrame::NoFrame);
    m_panel->setFrameShadow(QFrame::Plain);
    m_panel->setLineWidth(1);
    // Setting an empty key first makes the slot start as an empty slot.
    setKey(QString());

    // The photo fills the panel inside its border, so the border stays visible around it.
    m_photo = new ImageControl(m_panel);
    m_photo->setObjectName(QStringLiteral("ZavodKleimo%1Photo").arg(n));
    // The one-pixel inset on each side matches the panel's line width of 1.
    m_photo->setGeometry(m_panel->rect().adjusted(1, 1, -1, -1));
    m_photo->setStretch(false);
    // Six large photographs decode side by side, and scrolling the strip never waits for them.
    m_photo->setDecodeInBackground(true);
}

QString StripSlot::key() const
{
    return m_panel->property(kKeyProperty).toString();
}

void StripSlot::setKey(const QString& key)
{
    m_panel->setProperty(kKeyProperty, key);
}

bool StripSlot::isHighlighted() const
{
    // Any frame shape other than NoFrame counts as highlighted.
    return m_panel->frameShape() != QFrame::NoFrame;
}

void StripSlot::setHighlighted(bool highlighted)
{
    m_panel->setFrameShape(highlighted ? QFrame::Box : QFrame::NoFrame);
}

bool StripSlot::isPending() const
{
    // isHidden reports the button's own hidden flag, so pending reads correctly even while the
    // parent is not shown.
    return !m_save->isHidden();
}

void StripSlot::setPending(bool pending)
{
    m_save->setVisible(pending);
    m_cancel->setVisible(pending);
}

void StripSlot::setState(bool bordered, const QColor& colour, bool shown)
{
    // A hidden field is also made read-only; a shown one becomes editable.
    m_text->setReadOnly(!shown);
    m_text->setVisible(shown);
    m_text->setFrame(bordered);
    QPalette palette = m_text->palette();
    // All three colour groups get the colour, so the background does not change when the window
    // loses focus or the field is disabled.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, colour);
    m_text->setPalette(palette);
    m_photo->setVisible(shown);
    m_panel->setVisible(shown);
    // A hidden slot cannot stay selected: "Удалить" and "Изменить фото" would act on what is not seen.
    if (!shown)
        setHighlighted(false);
    // Whatever the other arguments are, the pending state always ends here.
    setPending(false);
}

void StripSlot::hide()
{
    m_panel->hide();
    m_text->hide();
    m_photo->hide();
}
