/*
 * Builds the factory's detail group box. Place choice lists and the address and owner name fields
 * sit in a two-column grid, followed by a stretching comment memo, a save and cancel row, and a
 * fixed-size area for the stamp strip at the bottom right. The strip is not built here; placeStrip
 * reparents one that it is given into that area. applyAppearance switches every field between the
 * viewing and editing look at once, and the constructor starts in viewing mode. ClearZavodDetails
 * empties all the fields but leaves the mode as it is.
 */
#include "ZavodDetails.h"

#include "ChoiceList.h"
#include "EditorLook.h"
#include "MemoEdit.h"
#include "ZavodStrip.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kButtonRowHeight = 27;

QLineEdit* makeLineEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

ChoiceList* makeChoiceList(QWidget* parent, const char* name)
{
    auto* list = new ChoiceList(parent);
    list->setObjectName(QString::fromLatin1(name));
    return list;
}

} // namespace

ZavodDetails::ZavodDetails(QWidget* parent) : QGroupBox(QStringLiteral("Подробные данные"), parent)
{
    setObjectName(QStringLiteral("grpZavodInfo"));
    // The width is fixed, so the box can only grow vertically.
    setFixedWidth(kWidth);

    Label14 = makeLabel("Label14", QStringLiteral("Страна"));
    ZavodStrana = makeChoiceList(this, "ZavodStrana");
    Label12 = makeLabel("Label12", QStringLiteral("Губерния"));
    ZavodGubernia = makeChoiceList(this, "ZavodGubernia");
    Label34 = makeLabel("Label34", QStringLiteral("Город/Уезд"));
    ZavodGorod = makeChoiceList(this, "ZavodGorod");
    Label15 = makeLabel("Label15", QStringLiteral("Адрес"));
    ZavodAddress = makeLineEdit(this, "ZavodAddress");
    Label20 = makeLabel("Label20", QStringLiteral("Владелец завода"), true);
    Label16 = makeLabel("Label16", QStringLiteral("Фамилия"));
    ZavodLName = makeLineEdit(this, "ZavodLName");
    Label17 = makeLabel("Label17", QStringLiteral("Имя"));
    ZavodFName = makeLineEdit(this, "ZavodFName");
    Label18 = makeLabel("Label18", QStringLiteral("Отчество"));
    ZavodMName = makeLineEdit(this, "ZavodMName");
    // Each label is tied to its field as its buddy.
    Label14->setBuddy(ZavodStrana);
    Label12->setBuddy(ZavodGubernia);
    Label34->setBuddy(ZavodGorod);
    Label15->setBuddy(ZavodAddress);
    Label16->setBuddy(ZavodLName);
    Label17->setBuddy(ZavodFName);
    Label18->setBuddy(ZavodMName);

    ZavodComment = new MemoEdit(this);
    ZavodComment->setObjectName(QStringLiteral("ZavodComment"));
    // A scroll bar that is always shown keeps the text width constant as the comment grows.
    ZavodComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves focus out of the memo instead of inserting a tab character.
    ZavodComment->setTabChangesFocus(true);

    // The row keeps its height while the buttons are hidden, so the comment does not jump.
    m_buttonRow = new QWidget(this);
    m_buttonRow->setObjectName(QStringLiteral("ZavodButtonRow"));
    m_buttonRow->setFixedHeight(kButtonRowHeight);
    btnZavodCancel = new QPushButton(QStringLiteral("Отменить"), m_buttonRow);
    btnZavodCancel->setObjectName(QStringLiteral("btnZavodCancel"));
    btnZavodSave = new QPushButton(QStringLiteral("Сохранить"), m_buttonRow);
    btnZavodSave->setObjectName(QStringLiteral("btnZavodSave"));
    auto* buttons = new QHBoxLayout(m_buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    // The stretch pushes both buttons to the right, with Cancel before Save.
    buttons->addStretch(1);
    buttons->addWidget(btnZavodCancel);
    buttons->addWidget(btnZavodSave);

    Label19 = makeLabel("Label19", QStringLiteral("Клейма"), true);
    m_stripArea = new QWidget(this);
    m_stripArea->setObjectName(QStringLiteral("ZavodStripArea"));
    // The area is fixed to the strip's own size so the strip fits it exactly.
    m_stripArea->setFixedSize(ZavodStrip::kWidth, ZavodStrip::kHeight);
    auto* stripLayout = new QVBoxLayout(m_stripArea);
    stripLayout->setContentsMargins(0, 0, 0, 0);

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(6);
    fields->setVerticalSpacing(4);
    // Column 0 keeps at least 76 pixels for the labels, and column 1 takes all the extra width.
    fields->setColumnMinimumWidth(0, 76);
    fields->setColumnStretch(1, 1);
    int row = 0;
    const auto addRow = [&](QLabel* label, QWidget* field) {
        fields->addWidget(label, row, 0);
        fields->addWidget(field, row, 1);
        ++row;
    };
    addRow(Label14, ZavodStrana);
    addRow(Label12, ZavodGubernia);
    addRow(Label34, ZavodGorod);
    addRow(Label15, ZavodAddress);
    // The owner heading spans both columns, and row++ moves past it so the name fields follow
    // below it.
    fields->addWidget(Label20, row++, 0, 1, 2);
    addRow(Label16, ZavodLName);
    addRow(Label17, ZavodFName);
    addRow(Label18, ZavodMName);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->setSpacing(4);
    layout->addLayout(fields);
    // Stretch 1 gives the comment all the vertical space left over.
    layout->addWidget(ZavodComment, 1);
    layout->addWidget(m_buttonRow);
    layout->addWidget(Label19, 0, Qt::AlignRight);
    layout->addWidget(m_stripArea, 0, Qt::AlignRight);
    // The heading is given the strip's width so its right-aligned text lines up over the strip.
    Label19->setFixedWidth(ZavodStrip::kWidth);

    EditorLook::keepChildTextColours(this);
    // The box starts in viewing mode.
    applyAppearance(false);
}

QLabel* ZavodDetails::makeLabel(const char* name, const QString& caption, bool bold)
{
    auto* label = new QLabel(caption, this);
    label->setObjectName(QString::fromLatin1(name));
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

void ZavodDetails::placeStrip(ZavodStrip* strip)
{
    // Reparenting makes the area own the strip before the area's layout places it.
    strip->setParent(m_stripArea);
    m_stripArea->layout()->addWidget(strip);
    // The strip takes the area's palette, so it matches the box's colours.
    strip->setPalette(m_stripArea->palette());
}

void ZavodDetails::ClearZavodDetails()
{
    // The choice lists are cleared through their text.
    ZavodStrana->setText(QString());
    ZavodGubernia->setText(QString());
    ZavodGorod->setText(QString());
    ZavodAddress->clear();
    ZavodLName->clear();
    ZavodFName->clear();
    ZavodMName->clear();
    ZavodComment->setMemoText(QString());
}

void ZavodDetails::applyAppearance(bool editing)
{
    // A leading asterisk and a red caption mark the editing state.
    setTitle(editing ? QStringLiteral("* Подробные данные") : QStringLiteral("Подробные данные"));
    EditorLook::setCaptionColour(this, editing ? QColor(Qt::red) : QColor(Qt::black));

    btnZavodSave->setVisible(editing);
    // The buttons are enabled only while they are shown.
    btnZavodSave->setEnabled(editing);
    btnZavodCancel->setVisible(editing);
    btnZavodCancel->setEnabled(editing);

    const QColor background = editing ? QColor(Qt::white) : EditorLook::viewBackground();
    // The choice lists are disabled outside editing, while the line edits below stay enabled but
    // read-only, so their text can still be selected.
    for (ChoiceList* list : {ZavodStrana, ZavodGubernia, ZavodGorod}) {
        list->setEnabled(editing);
        EditorLook::setFieldBackground(list, background);
    }
    for (QLineEdit* edit : {ZavodAddress, ZavodLName, ZavodFName, ZavodMName}) {
        edit->setReadOnly(!editing);
        // Fields show a frame only while editing, and the memo likewise switches between a styled
        // panel and no frame.
        edit->setFrame(editing);
        EditorLook::setFieldBackground(edit, background);
    }
    ZavodComment->setReadOnly(!editing);
    ZavodComment->setFrameShape(editing ? QFrame::StyledPanel : QFrame::NoFrame);
    EditorLook::setFieldBackground(ZavodComment, background);
}
