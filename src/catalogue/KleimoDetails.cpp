/*
 * Builds the stamp details panel as a group box that stacks four captioned groups (place, factory
 * owner, the stamp with its flags and photograph, and a note) above a row holding the cancel and
 * save buttons. The constructor creates every child, lays them out and ends in the view
 * appearance. `applyAppearance` switches the panel between view and edit: it changes the caption,
 * the buttons, and whether the text fields and flags accept input. `ClearKleimoDetails` empties
 * the shown values and leaves the appearance as it is.
 */
#include "KleimoDetails.h"

#include "EditorLook.h"
#include "ImageControl.h"
#include "LinkLabel.h"
#include "MemoEdit.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Creates a label owned by `parent` with a Latin-1 object name; the text is empty unless one is
// given.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text = QString())
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// A one-line label that never widens the panel: long names are cut, the whole shows as a tip.
QLabel* makeValueLabel(QWidget* parent, const char* name)
{
    QLabel* label = makeLabel(parent, name);
    // An Ignored horizontal policy with a minimum width of 1 lets the layout shrink the label
    // below its text width, so a long value cannot force the panel wider.
    label->setMinimumWidth(1);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return label;
}

} // namespace

KleimoDetails::KleimoDetails(QWidget* parent) : QGroupBox(QStringLiteral("Подробные данные"), parent)
{
    setObjectName(QStringLiteral("grpKleimoInfo"));

    // The location group stacks its four value labels, country to address, in a tight column.
    GroupBox9 = makeGroup("GroupBox9", QStringLiteral("Местоположение"));
    lblKleimoStrana = makeValueLabel(GroupBox9, "lblKleimoStrana");
    lblKleimoGubernia = makeValueLabel(GroupBox9, "lblKleimoGubernia");
    lblKleimoGorod = makeValueLabel(GroupBox9, "lblKleimoGorod");
    lblKleimoAddress = makeValueLabel(GroupBox9, "lblKleimoAddress");
    auto* place = new QVBoxLayout(GroupBox9);
    place->setContentsMargins(8, 4, 8, 6);
    place->setSpacing(2);
    for (QLabel* label : {lblKleimoStrana, lblKleimoGubernia, lblKleimoGorod, lblKleimoAddress})
        place->addWidget(label);

    GroupBox10 = makeGroup("GroupBox10", QStringLiteral("Владелец завода"));
    lblKleimoOwner = makeLabel(GroupBox10, "lblKleimoOwner");
    // The owner label wraps and takes the row's stretch, so the "подробнее" link keeps its width
    // at the bottom right.
    lblKleimoOwner->setWordWrap(true);
    lblShowZavod = new LinkLabel(QStringLiteral("подробнее"), GroupBox10);
    lblShowZavod->setObjectName(QStringLiteral("lblShowZavod"));
    applyLinkLook(lblShowZavod);
    auto* owner = new QHBoxLayout(GroupBox10);
    owner->setContentsMargins(8, 4, 8, 6);
    owner->addWidget(lblKleimoOwner, 1);
    owner->addWidget(lblShowZavod, 0, Qt::AlignBottom);

    GroupBox11 = makeGroup("GroupBox11", QStringLiteral("Клеймо"));
    KleimoText = new QLineEdit(GroupBox11);
    KleimoText->setObjectName(QStringLiteral("KleimoText"));
    Label2 = makeLabel(GroupBox11, "Label2", QStringLiteral("Есть в коллекции"));
    cbKleimoInCol = new QCheckBox(GroupBox11);
    cbKleimoInCol->setObjectName(QStringLiteral("cbKleimoInCol"));
    Label3 = makeLabel(GroupBox11, "Label3", QStringLiteral("Есть дубликаты"));
    cbKleimoDubl = new QCheckBox(GroupBox11);
    cbKleimoDubl->setObjectName(QStringLiteral("cbKleimoDubl"));
    Label2->setBuddy(cbKleimoInCol);
    Label3->setBuddy(cbKleimoDubl);
    btnShowLargePhoto = new LinkLabel(QStringLiteral("крупнее"), GroupBox11);
    btnShowLargePhoto->setObjectName(QStringLiteral("btnShowLargePhoto"));
    applyLinkLook(btnShowLargePhoto);
    KleimoPanel = new QFrame(GroupBox11);
    KleimoPanel->setObjectName(QStringLiteral("KleimoPanel"));
    KleimoPanel->setFrameShape(QFrame::StyledPanel);
    // The panel's caption lies under the image: it shows while there is no photograph.
    auto* panelCaption = new QLabel(QStringLiteral("Фото"), KleimoPanel);
    panelCaption->setObjectName(QStringLiteral("KleimoPanelCaption"));
    panelCaption->setAlignment(Qt::AlignCenter);
    KleimoPhoto = new ImageControl(KleimoPanel);
    KleimoPhoto->setObjectName(QStringLiteral("KleimoPhoto"));
    KleimoPhoto->setStretch(true);
    auto* photoFrame = new QGridLayout(KleimoPanel);
    photoFrame->setContentsMargins(2, 2, 2, 2);
    // The caption and the photograph share cell 0,0. The photograph is created later, so as the
    // later sibling it paints above the caption.
    photoFrame->addWidget(panelCaption, 0, 0);
    photoFrame->addWidget(KleimoPhoto, 0, 0);

    auto* flags = new QGridLayout;
    flags->setContentsMargins(0, 0, 0, 0);
    flags->setHorizontalSpacing(6);
    flags->setVerticalSpacing(2);
    flags->addWidget(Label2, 0, 0);
    flags->addWidget(cbKleimoInCol, 0, 1);
    flags->addWidget(Label3, 1, 0);
    flags->addWidget(cbKleimoDubl, 1, 1);
    // The empty stretching column 2 pushes the large-photo link to the far right, level with the
    // second flag.
    flags->setColumnStretch(2, 1);
    flags->addWidget(btnShowLargePhoto, 1, 3, Qt::AlignRight | Qt::AlignBottom);
    auto* stamp = new QVBoxLayout(GroupBox11);
    stamp->setContentsMargins(8, 4, 8, 6);
    stamp->setSpacing(4);
    stamp->addWidget(KleimoText);
    stamp->addLayout(flags);
    // With stretch 1 the photo frame takes whatever height the stamp group has left after the text
    // field and flags.
    stamp->addWidget(KleimoPanel, 1);

    GroupBox12 = makeGroup("GroupBox12", QStringLiteral("Примечание"));
    KleimoComment = new MemoEdit(GroupBox12);
    KleimoComment->setObjectName(QStringLiteral("KleimoComment"));
    KleimoComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves focus out of the note instead of inserting a tab character.
    KleimoComment->setTabChangesFocus(true);
    auto* note = new QVBoxLayout(GroupBox12);
    note->setContentsMargins(8, 4, 8, 6);
    note->addWidget(KleimoComment);

    btnKleimoCancel = new QPushButton(QStringLiteral("Отменить изменения"), this);
    btnKleimoCancel->setObjectName(QStringLiteral("btnKleimoCancel"));
    btnKleimoSave = new QPushButton(QStringLiteral("Сохранить изменения"), this);
    btnKleimoSave->setObjectName(QStringLiteral("btnKleimoSave"));
    // The row keeps its height while the buttons are hidden, so the panel does not jump.
    auto* buttonRow = new QWidget(this);
    buttonRow->setObjectName(QStringLiteral("KleimoButtonRow"));
    // The height comes from the save button's size hint, taken before either button is hidden.
    buttonRow->setFixedHeight(btnKleimoSave->sizeHint().height());
    btnKleimoCancel->setParent(buttonRow);
    btnKleimoSave->setParent(buttonRow);
    auto* buttons = new QHBoxLayout(buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    buttons->addWidget(btnKleimoCancel);
    buttons->addWidget(btnKleimoSave);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(GroupBox9);
    layout->addWidget(GroupBox10);
    // Of the spare height, the stamp group with the photograph gets three parts and the note one
    // part.
    layout->addWidget(GroupBox11, 3);
    layout->addWidget(GroupBox12, 1);
    layout->addWidget(buttonRow);

    for (QGroupBox* group : {GroupBox9, GroupBox10, GroupBox11, GroupBox12})
        EditorLook::setBoldCaption(group);
    EditorLook::keepChildTextColours(this);
    // A newly built panel starts in the view appearance, with its fields read-only and its buttons
    // hidden.
    applyAppearance(false);
}

QGroupBox* KleimoDetails::makeGroup(const char* name, const QString& caption)
{
    auto* group = new QGroupBox(caption, this);
    group->setObjectName(QString::fromLatin1(name));
    return group;
}

// Only the shown values are reset. The edit or view appearance and the buttons stay as they are.
void KleimoDetails::ClearKleimoDetails()
{
    for (QLabel* label : {lblKleimoStrana, lblKleimoGubernia, lblKleimoGorod, lblKleimoAddress, lblKleimoOwner})
        label->clear();
    cbKleimoInCol->setChecked(false);
    cbKleimoDubl->setChecked(false);
    KleimoText->clear();
    KleimoPhoto->clear();
    KleimoComment->setMemoText(QString());
}

void KleimoDetails::applyAppearance(bool editing)
{
    // In edit mode the captions turn red and the title gains a leading "*".
    EditorLook::setCaptionColour(this, editing ? QColor(Qt::red) : QColor(Qt::black));
    setTitle(editing ? QStringLiteral("* Подробные данные") : QStringLiteral("Подробные данные"));
    btnKleimoCancel->setEnabled(editing);
    btnKleimoSave->setEnabled(editing);
    // The buttons are hidden outside edit mode, but their row keeps its fixed height.
    btnKleimoCancel->setVisible(editing);
    btnKleimoSave->setVisible(editing);

    // Editable fields get a white background; in view mode they use the view background without a
    // frame, so they read as plain text.
    const QColor background = editing ? QColor(Qt::white) : EditorLook::viewBackground();
    KleimoComment->setReadOnly(!editing);
    KleimoComment->setFrameShape(editing ? QFrame::StyledPanel : QFrame::NoFrame);
    EditorLook::setFieldBackground(KleimoComment, background);
    KleimoText->setReadOnly(!editing);
    KleimoText->setFrame(editing);
    // The text field's height switches between the panel's edit and view constants along with its
    // frame.
    KleimoText->setFixedHeight(editing ? kTextEditHeight : kTextViewHeight);
    EditorLook::setFieldBackground(KleimoText, background);

    // Outside edit mode the flags are disabled, so a click cannot change them.
    cbKleimoInCol->setEnabled(editing);
    cbKleimoDubl->setEnabled(editing);
}
