/*
 * Shows the stamps of one factory six at a time and lets the user add, edit, re-photograph, save,
 * cancel and delete them. LoadStrip takes the factory key from ADOZavod and opens ADOZavodKleima
 * on its stamps ordered by idKleimo; ShowStripFrom then walks that dataset, filling slots 1 to 6
 * from a given key, and the scroll bar picks the starting row. Each slot keeps a key string (""
 * empty, "0" unsaved, else the stored id), a pending flag and a highlight, and the buttons act on
 * the highlighted slot. FillStripArrays must run before the rest, since every slot lookup returns
 * null until the slots exist.
 */
#include "ZavodStrip.h"

#include "DataModule.h"
#include "DbError.h"
#include "ErrorReporter.h"
#include "ImageControl.h"
#include "StripSlot.h"
#include "WindowSystem.h"
#include "catalogue/StampWriter.h"

#include <QEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

namespace {

// Layout inside kWidth x kHeight: two rows of three slots, the bar on their
// right, the three buttons along the bottom.
constexpr int kScrollBarWidth = 17;
constexpr int kSlotGap = 3;
// With kWidth 404: (404 - 17 - 2 - 6) / 3 = 126 pixels per slot, the integer division dropping the
// remainder.
constexpr int kSlotWidth = (ZavodStrip::kWidth - kScrollBarWidth - 2 - 2 * kSlotGap) / 3;
constexpr int kSlotHeight = 128;
constexpr int kRowGap = 4;
// Two rows of 128 plus the 4-pixel gap give 260; with the button gap and the 25-pixel buttons the
// strip needs 289 of its 292 pixels, which the static_assert checks.
constexpr int kSlotsHeight = 2 * kSlotHeight + kRowGap;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 4;
static_assert(kSlotsHeight + kButtonGap + kButtonHeight <= ZavodStrip::kHeight, "the strip does not fit");

const QString kNoSelectionText = QStringLiteral("Выберите клеймо!");
const QString kNoSelectionCaption = QStringLiteral("Не выделены данные");
const QString kDeleteQuestion =
    QStringLiteral("Вы уверены,что хотите удалить клеймо?\r\nБудут удалены и все связанные элементы из коллеции!");
const QString kDeleteCaption = QStringLiteral("Подтверждение удаления");
const QString kCollectionQuestion = QStringLiteral("Данное клеймо находится у Вас в коллекции?");
const QString kCollectionCaption = QStringLiteral("Регистрация в коллекции");

const QString kIdKleimo = QStringLiteral("idKleimo");
// The key a slot holds for a stamp not yet saved; an empty key marks an empty slot.
const QString kNewKey = QStringLiteral("0");

// The factory list is disabled for the lifetime of this object, whatever ends it.
class ZavodListLock {
public:
    // Keeps a reference to the hook, not a copy, so the std::function it names must outlive the
    // lock; an empty hook makes the lock do nothing.
    explicit ZavodListLock(const std::function<void(bool)>& setEnabled) : m_setEnabled(setEnabled)
    {
        if (m_setEnabled)
            m_setEnabled(false);
    }
    ~ZavodListLock()
    {
        if (m_setEnabled)
            m_setEnabled(true);
    }
    ZavodListLock(const ZavodListLock&) = delete;
    ZavodListLock& operator=(const ZavodListLock&) = delete;

private:
    const std::function<void(bool)>& m_setEnabled;
};

// True only for the key of a saved stamp: "" is an empty slot and "0" an unsaved one.
bool isStoredKey(const QString& key)
{
    return !key.isEmpty() && key != kNewKey;
}

} // namespace

ZavodStrip::ZavodStrip(AppContext& context, Hooks hooks, QWidget* parent)
    : QWidget(parent), m_context(context), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("ZavodStrip"));
    setFixedSize(kWidth, kHeight);

    sbZavodKleimo = new QScrollBar(Qt::Vertical, this);
    sbZavodKleimo->setObjectName(QStringLiteral("sbZavodKleimo"));
    sbZavodKleimo->setGeometry(kWidth - kScrollBarWidth, 0, kScrollBarWidth, kSlotsHeight);
    // Range 0 to 0 and hidden until SetStripScrollBar finds seven or more stamps; steps of 1 move
    // the start by one stamp.
    sbZavodKleimo->setRange(0, 0);
    sbZavodKleimo->setSingleStep(1);
    sbZavodKleimo->setPageStep(1);
    sbZavodKleimo->hide();

    const auto makeButton = [this](const char* name, const QString& caption) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setEnabled(false);
        return button;
    };
    btnZavodAddKleimo = makeButton("btnZavodAddKleimo", QStringLiteral("Добавить"));
    btnZavodDelKleimo = makeButton("btnZavodDelKleimo", QStringLiteral("Удалить"));
    btnZavodInsertPhoto = makeButton("btnZavodInsertPhoto", QStringLiteral("Изменить фото"));
    // Right-aligned along the bottom, each as wide as its caption needs.
    int right = kWidth;
    // Laid out from the right edge: "Изменить фото" first, then "Удалить", then "Добавить", each
    // at least 80 pixels wide and 4 pixels left of the one before.
    for (QPushButton* button : {btnZavodInsertPhoto, btnZavodDelKleimo, btnZavodAddKleimo}) {
        const int width = qMax(80, button->sizeHint().width());
        button->setGeometry(right - width, kSlotsHeight + kButtonGap, width, kButtonHeight);
        right -= width + kButtonGap;
    }

    connect(btnZavodAddKleimo, &QPushButton::clicked, this, guarded([this] { btnZavodAddKleimoClick(); }));
    connect(btnZavodDelKleimo, &QPushButton::clicked, this, guarded([this] { btnZavodDelKleimoClick(); }));
    connect(btnZavodInsertPhoto, &QPushButton::clicked, this, guarded([this] { ZavodInsertPhoto(); }));
    // Only the user moves the bar with signals on: the program's own moves are blocked.
    connect(sbZavodKleimo, &QScrollBar::valueChanged, this, guarded([this] { sbZavodKleimoChange(); }));
}

ZavodStrip::~ZavodStrip() = default;

TMyData& ZavodStrip::data() const
{
    return *m_context.MyData;
}

Query& ZavodStrip::stamps() const
{
    return data().ADOZavodKleima;
}

QColor ZavodStrip::panelBackground() const
{
    return m_hooks.panelBackground ? m_hooks.panelBackground() : palette().color(QPalette::Window);
}

// ---------------------------------------------------------------- the slot arrays

void ZavodStrip::FillStripArrays()
{
    // Runs once: a second call finds the slots built and returns.
    if (!m_slots.empty())
        return;
    for (int number = 1; number <= kSlotCount; ++number) {
        // Slot n goes to column (n-1) % 3 and row (n-1) / 3: slot 5 is column 1, row 1, at x = 129
        // and y = 132.
        const int column = (number - 1) % 3;
        const int row = (number - 1) / 3;
        const QRect area(column * (kSlotWidth + kSlotGap), row * (kSlotHeight + kRowGap), kSlotWidth, kSlotHeight);
        auto slot = std::make_unique<StripSlot>(number, this, area);
        slot->hide();
        connectSlot(slot.get());
        m_slots.push_back(std::move(slot));
    }
}

void ZavodStrip::connectSlot(StripSlot* slot)
{
    const int n = slot->number();
    // textEdited: the user's typing only, never the strip's own setText.
    connect(slot->text(), &QLineEdit::textEdited, this, guarded([this, n] { ZavodKleimoTextChange(n); }));
    connect(slot->save(), &QPushButton::clicked, this, guarded([this, n] { btnZKsaveClick(n); }));
    connect(slot->cancel(), &QPushButton::clicked, this, guarded([this, n] { btnZKcancelClick(n); }));
    connect(slot->photo(), &ImageControl::clicked, this, guarded([this, n] { ZavodKleimoPhotoClick(n); }));
    // The strip itself watches the field's focus events; see eventFilter.
    slot->text()->installEventFilter(this);
}

// Turns focus changes of the slot fields into ZavodKleimoTextEnter and ZavodKleimoTextExit. A
// focus-out caused by a window switch or popup records the field; the next focus-in with such a
// reason on that same field passes without selecting. Any other focus event clears the record and
// reaches the handler of the slot owning the field. The event is never consumed: the base filter
// decides the result.
bool ZavodStrip::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
        // The window coming back (or a menu closing) hands the focus back to the field that lost it
        // then: that is not the user entering it, and must not move the selection "Удалить" acts on.
        // A click that activates the window lands on another field and does select it.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        const bool windowSwitch = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
        if (type == QEvent::FocusOut) {
            m_focusLostToWindowSwitch = windowSwitch ? watched : nullptr;
            if (windowSwitch)
                return QWidget::eventFilter(watched, event);
        } else {
            const bool focusGivenBack = windowSwitch && watched == m_focusLostToWindowSwitch;
            m_focusLostToWindowSwitch = nullptr;
            if (focusGivenBack)
                return QWidget::eventFilter(watched, event);
        }
        for (const auto& slot : m_slots) {
            if (slot->text() != watched)
                continue;
            const int n = slot->number();
            if (type == QEvent::FocusIn)
                guarded([this, n] { ZavodKleimoTextEnter(n); })();
            else
                guarded([this, n] { ZavodKleimoTextExit(n); })();
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Slot numbers start at 1; 0, negatives and numbers past the built slots give null, which every
// accessor below passes on.
StripSlot* ZavodStrip::slotAt(int slot) const
{
    return slot >= 1 && slot <= int(m_slots.size()) ? m_slots[size_t(slot - 1)].get() : nullptr;
}

QLineEdit* ZavodStrip::StripText(int slot) const
{
    const StripSlot* s = slotAt(slot);
    return s ? s->text() : nullptr;
}

QFrame* ZavodStrip::StripPanel(int slot) const
{
    const StripSlot* s = slotAt(slot);
    return s ? s->panel() : nullptr;
}

ImageControl* ZavodStrip::StripPhoto(int slot) const
{
    const StripSlot* s = slotAt(slot);
    return s ? s->photo() : nullptr;
}

QPushButton* ZavodStrip::StripSave(int slot) const
{
    const StripSlot* s = slotAt(slot);
    return s ? s->save() : nullptr;
}

QPushButton* ZavodStrip::StripCancel(int slot) const
{
    const StripSlot* s = slotAt(slot);
    return s ? s->cancel() : nullptr;
}

QString ZavodStrip::slotKey(int slot) const
{
    const StripSlot* s = slotAt(slot);
    return s ? s->key() : QString();
}

// Returns the first highlighted slot by number; HighlightStripSlot clears all others first, so
// through it at most one is set.
int ZavodStrip::highlightedSlot() const
{
    for (const auto& slot : m_slots)
        if (slot->isHighlighted())
            return slot->number();
    return 0;
}

bool ZavodStrip::isSlotPending(int slot) const
{
    const StripSlot* s = slotAt(slot);
    return s && s->isPending();
}

// ---------------------------------------------------------------- loading

void ZavodStrip::LoadStrip()
{
    // Reset first: dataset closed, count and factory key zero, bar hidden, no selection and the
    // panel in the view appearance, so a factory with no row or no stamps keeps nothing of the
    // previous one.
    Query& q = stamps();
    q.close();
    StripCount = 0;
    m_zavodKey = 0;
    SetStripScrollBar(0);
    RemoveStripHighlights();
    if (m_hooks.setZavodEditMode)
        m_hooks.setZavodEditMode(false);
    // Without the hook or a current factory the strip is hidden and m_zavodKey stays 0, which
    // SaveStripSlot takes as no factory.
    if (!m_hooks.hasCurrentZavod || !m_hooks.hasCurrentZavod()) {
        SetStripActive(false);
        return;
    }
    // The strip's factory from now on, whatever row the list's focus moves to.
    m_zavodKey = data().ADOZavod.value(QStringLiteral("idZavod")).toInt();
    // The key comes from an int, so the statement text holds only digits there.
    q.setSql(QStringLiteral("select * from kleima where lnkZavod=") + QString::number(m_zavodKey) +
             QStringLiteral(" order by idKleimo"));
    q.open();
    if (q.recordCount() > 0) {
        q.last();
        q.first();
        StripCount = q.recordCount();
        // Position 1 shows the bar only from seven stamps on; the slots are filled from the first
        // stamp.
        SetStripScrollBar(1);
        ShowStripFrom(q.value(kIdKleimo).toInt());
    }
    SetStripActive(true);
}

void ZavodStrip::ClearStripSlots()
{
    for (const auto& slot : m_slots) {
        slot->setKey(kNewKey);
        slot->text()->setText(QString());
    }
}

// Locates the first key, then fills each slot from the current row and steps on. Once the dataset
// reaches its end pastEnd stays true, so every later slot is emptied and hidden: with 3 stamps
// shown from the first, slots 4 to 6 are hidden. Photo failures met on the way are reported once
// at the end.
void ZavodStrip::ShowStripFrom(int firstKey)
{
    Query& q = stamps();
    q.locate(kIdKleimo, firstKey);
    bool pastEnd = false;
    for (int n = 1; n <= int(m_slots.size()); ++n) {
        StripSlot* slot = slotAt(n);
        slot->setHighlighted(false);
        // The slot shows its stored stamp again: nothing of it is pending any more.
        slot->setPending(false);
        if (q.eof())
            pastEnd = true;
        LoadStripSlot(n, pastEnd);
        if (!q.eof())
            q.next();
    }
    reportPhotoFailure();
}

void ZavodStrip::LoadStripSlot(int slot, bool empty)
{
    StripSlot* s = slotAt(slot);
    if (!s)
        return;
    if (empty) {
        s->photo()->clear();
        s->text()->setText(QString());
        s->setKey(QString());
        s->setPending(false);
        // A hidden slot cannot stay selected.
        s->setHighlighted(false);
        s->hide();
        return;
    }
    // Reads the current row of ADOZavodKleima, so the caller must have placed the dataset on this
    // slot's stamp.
    const Query& q = stamps();
    // Only the first failure's message is kept until reportPhotoFailure; later ones in the same
    // fill are dropped.
    try {
        data().LoadPhoto(q, QStringLiteral("tPhoto"), *s->photo());
    } catch (const PhotoError& failure) {
        // The bytes stay in the control (a save writes them back); the picture shows nothing.
        if (!m_photoFailure)
            m_photoFailure = failure.message();
    }
    s->text()->setText(data().GetFieldText(q, QStringLiteral("tText")));
    s->setKey(QString::number(q.value(kIdKleimo).toInt()));
    // A slot emptied before (a new stamp's "no") shows again when a stamp comes into it.
    if (m_active && s->panel()->isHidden())
        SetStripSlotState(slot, true, Qt::white, true);
}

void ZavodStrip::reportPhotoFailure()
{
    if (!m_photoFailure)
        return;
    const QString message = *m_photoFailure;
    // Cleared before reporting, so the next fill starts with no failure recorded.
    m_photoFailure.reset();
    ErrorReporter::report(PhotoError(message));
}

// ---------------------------------------------------------------- states

void ZavodStrip::SetStripActive(bool active)
{
    m_active = active;
    for (QPushButton* button : {btnZavodAddKleimo, btnZavodDelKleimo, btnZavodInsertPhoto}) {
        button->setEnabled(active);
        button->setVisible(active);
    }
    // Slots up to StripCount hold stored stamps and get a border and white background when active;
    // slots past it are never shown, unbordered in the panel colour. With StripCount 2, slots 3 to
    // 6 stay unshown even when active.
    const QColor background = panelBackground();
    for (int n = 1; n <= int(m_slots.size()); ++n) {
        if (n <= StripCount)
            SetStripSlotState(n, active, active ? QColor(Qt::white) : background, active);
        else
            SetStripSlotState(n, false, background, false);
    }
    // A hidden strip shows no bar either; it comes back with the strip, where it stood.
    sbZavodKleimo->setVisible(active && sbZavodKleimo->maximum() > 0);
}

void ZavodStrip::SetStripSlotState(int slot, bool bordered, const QColor& colour, bool shown)
{
    if (StripSlot* s = slotAt(slot))
        s->setState(bordered, colour, shown);
}

// The bar appears only from seven stamps and a positive position, since six fit without it. Its
// range is 1 to StripCount - 5, the last start that still fills six slots: with 9 stamps 1 to 4,
// and position 4 shows stamps 4 to 9. A larger position is clamped to that last value; blocked
// signals mean the slots are not reloaded here.
void ZavodStrip::SetStripScrollBar(int position)
{
    const QSignalBlocker blocker(sbZavodKleimo);
    if (StripCount >= 7 && position > 0) {
        const int last = StripCount - 5;
        sbZavodKleimo->setRange(1, last);
        sbZavodKleimo->setValue(qMin(position, last));
        sbZavodKleimo->setVisible(m_active);
    } else {
        sbZavodKleimo->setRange(0, 0);
        sbZavodKleimo->setValue(0);
        sbZavodKleimo->hide();
    }
}

void ZavodStrip::RemoveStripHighlights()
{
    for (const auto& slot : m_slots)
        slot->setHighlighted(false);
}

void ZavodStrip::HighlightStripSlot(int slot)
{
    RemoveStripHighlights();
    if (StripSlot* s = slotAt(slot))
        s->setHighlighted(true);
}

// ---------------------------------------------------------------- slot events

void ZavodStrip::ZavodKleimoTextEnter(int slot)
{
    HighlightStripSlot(slot);
}

void ZavodStrip::ZavodKleimoTextChange(int slot)
{
    // Marks the slot pending; saving, cancelling or a refill by ShowStripFrom clears the flag.
    if (StripSlot* s = slotAt(slot))
        s->setPending(true);
}

void ZavodStrip::ZavodKleimoTextExit(int)
{
    // Leaving the field asks nothing; a pending change stays pending.
}

void ZavodStrip::ZavodKleimoPhotoClick(int slot)
{
    HighlightStripSlot(slot);
}

void ZavodStrip::btnZKsaveClick(int slot)
{
    SaveStripSlot(slot);
}

void ZavodStrip::btnZKcancelClick(int slot)
{
    CancelStripSlot(slot);
}

void ZavodStrip::sbZavodKleimoChange()
{
    // With no stamps the bar is hidden; the check keeps a stray value from walking an empty
    // dataset.
    if (StripCount <= 0)
        return;
    showFromPosition(sbZavodKleimo->value());
}

// Position p starts at the p-th stamp: first, then p - 1 steps, stopping early at the end.
// Position 1 shows from the first stamp.
void ZavodStrip::showFromPosition(int position)
{
    Query& q = stamps();
    q.first();
    for (int step = 1; step < position && !q.eof(); ++step)
        q.next();
    ShowStripFrom(q.value(kIdKleimo).toInt());
}

// ---------------------------------------------------------------- yes and no

void ZavodStrip::reopenStamps()
{
    // Closing and opening reruns the dataset's statement, so rows written or deleted since then
    // show up.
    Query& q = stamps();
    q.close();
    q.open();
}

int ZavodStrip::writeSlot(int slot, bool isNew)
{
    // Not checked for null: SaveStripSlot calls this only after finding the slot.
    StripSlot* s = slotAt(slot);
    Transaction transaction(data().ADOConnection);
    StampWriter writer(data());
    // An insert gets key 0; the stamp is linked to m_zavodKey, the factory taken in LoadStrip.
    const int storedKey = isNew ? 0 : s->key().toInt();
    writer.writeStamp(isNew ? StampWriter::Write::Insert : StampWriter::Write::Update, storedKey, m_zavodKey,
                      s->text()->text(), *s->photo());

    Query& q = stamps();
    reopenStamps();
    // The dataset is ordered by idKleimo, so after the reopen its last row is taken as the newest
    // stamp; for an update the slot's own key is returned instead.
    q.last();
    const int lastKey = q.value(kIdKleimo).toInt();
    if (isNew) {
        // The question is asked inside the transaction, before the collection record and its back
        // link are written; commit is the last step, so nothing of the save is committed before
        // the answer.
        const bool inCollection =
            m_context.windowSystem.messageBox(kCollectionQuestion, kCollectionCaption, WindowSystem::Buttons::YesNo) ==
            WindowSystem::Answer::Yes;
        const int itemId = writer.SaveCollectionItem(0, lastKey, inCollection, false, QString());
        writer.linkItemsCol(lastKey, itemId);
    }
    transaction.commit();
    return isNew ? lastKey : storedKey;
}

void ZavodStrip::SaveStripSlot(int slot)
{
    StripSlot* s = slotAt(slot);
    // Does nothing for an empty slot or when no factory is shown.
    if (!s || s->key().isEmpty() || m_zavodKey == 0)
        return;
    const bool isNew = s->key() == kNewKey;
    int stampKey = 0;
    try {
        stampKey = writeSlot(slot, isNew);
    } catch (...) {
        // Rolled back: the strip's dataset must not keep rows that are gone.
        try {
            reopenStamps();
        } catch (...) {
        }
        throw;
    }
    if (isNew) {
        s->setKey(QString::number(stampKey));
        // A sixth stamp saved makes StripCount 6: still no bar and no refill. A seventh makes it
        // 7, the bar range 1 to 2 at value 2, and the slots show stamps 2 to 7.
        ++StripCount;
        SetStripScrollBar(StripCount);
        // With a bar, the slots follow it to its last position: the last six, the new one in slot 6.
        if (StripCount >= 7)
            showFromPosition(sbZavodKleimo->value());
    }
    s->setPending(false);
    // The keyboard focus returns to the factory list after every successful save.
    if (m_hooks.focusZavodList)
        m_hooks.focusZavodList();
}

void ZavodStrip::CancelStripSlot(int slot)
{
    StripSlot* s = slotAt(slot);
    if (!s)
        return;
    // An unsaved or empty slot, or a key no longer found in the open dataset, is emptied and
    // hidden; otherwise locate makes that stamp the current row LoadStripSlot reads.
    bool empty = !isStoredKey(s->key());
    if (!empty) {
        Query& q = stamps();
        empty = !(q.isOpen() && q.locate(kIdKleimo, s->key().toInt()));
    }
    s->setPending(false);
    LoadStripSlot(slot, empty);
    reportPhotoFailure();
}

// ---------------------------------------------------------------- add, change photo, delete

void ZavodStrip::btnZavodAddKleimoClick()
{
    // The list stays disabled until this method leaves by any path, the early return on a
    // cancelled dialog included.
    const ZavodListLock lock(m_hooks.setZavodListEnabled);
    const QString path = m_context.windowSystem.openPicture();
    if (path.isEmpty())
        return;
    // Read before any slot changes: a file that is no picture is told and leaves the strip as it was.
    const Picture picture = TMyData::readPictureFile(path);

    // With fewer than six stamps the new one takes the first slot after them: with 4 stored, slot
    // 5.
    int slot = StripCount + 1;
    if (StripCount >= kSlotCount) {
        // Slots 1 to 5 show the last five stored stamps; the new one goes to slot 6.
        Query& q = stamps();
        q.last();
        // Four steps back from the last row land on the fifth from last; with 8 stamps that is
        // stamp 4, so slots 1 to 5 show stamps 4 to 8 and ShowStripFrom empties slot 6 for the new
        // one.
        for (int step = 0; step < 4 && !q.bof(); ++step)
            q.prior();
        ShowStripFrom(q.value(kIdKleimo).toInt());
        slot = kSlotCount;
    }
    StripSlot* s = slotAt(slot);
    if (!s)
        return;
    s->photo()->clear();
    SetStripSlotState(slot, true, Qt::white, true);
    s->setPending(true);
    // The key "0" marks the slot as unsaved, so SaveStripSlot inserts it; its text starts as the
    // file name.
    s->setKey(kNewKey);
    s->photo()->setPicture(picture);
    s->text()->setFocus(Qt::OtherFocusReason);
    HighlightStripSlot(slot);
    s->text()->setText(QFileInfo(path).fileName());
    // StripCount still counts only stored stamps, so the bar is set as for them; it grows on save.
    SetStripScrollBar(StripCount);
}

void ZavodStrip::ZavodInsertPhoto()
{
    // Acts on the selected slot; with none, only a message.
    const int slot = highlightedSlot();
    if (slot == 0) {
        m_context.windowSystem.messageBox(kNoSelectionText, kNoSelectionCaption, WindowSystem::Buttons::Ok);
        return;
    }
    const QString path = m_context.windowSystem.openPicture();
    if (path.isEmpty())
        return;
    StripSlot* s = slotAt(slot);
    // A file that is no picture is told and leaves the slot as it was.
    data().LoadPictureFile(path, *s->photo());
    // The field's focus-in may select the slot; HighlightStripSlot selects it either way.
    s->text()->setFocus(Qt::OtherFocusReason);
    HighlightStripSlot(slot);
    s->text()->setText(QFileInfo(path).fileName());
    // Set last, since setText sends no textEdited and would not mark the slot pending.
    s->setPending(true);
}

void ZavodStrip::btnZavodDelKleimoClick()
{
    const int slot = highlightedSlot();
    if (slot == 0) {
        m_context.windowSystem.messageBox(kNoSelectionText, kNoSelectionCaption, WindowSystem::Buttons::Ok);
        return;
    }
    if (m_context.windowSystem.messageBox(kDeleteQuestion, kDeleteCaption, WindowSystem::Buttons::YesNo) !=
        WindowSystem::Answer::Yes)
        return;
    StripSlot* s = slotAt(slot);
    const QString key = s->key();
    // An unsaved slot only leaves the screen; the confirmation has already been asked.
    if (!isStoredKey(key)) {
        // A stamp that was never saved: the slot is emptied, nothing is written.
        LoadStripSlot(slot, true);
        return;
    }
    {
        // The stamp row first, then its collection records; both or neither.
        Transaction transaction(data().ADOConnection);
        // The key is parsed to an int and written back, so the command text holds only digits.
        const QString stamp = QString::number(key.toInt());
        data().ADOCommand.setCommandText(QStringLiteral("delete * from Kleima where idKleimo=") + stamp);
        data().ADOCommand.execute();
        data().ADOCommand.setCommandText(QStringLiteral("delete * from ItemsCol where lnkKleimo=") + stamp);
        data().ADOCommand.execute();
        transaction.commit();
    }
    // The details and the strip are reloaded through the hook so the deleted stamp leaves the
    // slots.
    if (m_hooks.showZavodDetails)
        m_hooks.showZavodDetails();
}
