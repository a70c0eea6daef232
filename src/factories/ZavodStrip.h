#pragma once

#include "AppContext.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ImageControl;
class QFrame;
class QLineEdit;
class QPushButton;
class QScrollBar;
class Query;
class StripSlot;
class TMyData;

// The strip of the focused factory's stamps, below "Клейма" in the details
// panel: six slots in two rows of three, a scroll bar on their right and the
// buttons "Добавить", "Удалить", "Изменить фото" under them.
//
// Departures from the old program, kept on purpose:
//  - the strip keeps the key of the factory it shows (taken in LoadStrip) and
//    links saved stamps to it, wherever the list's focus has moved since;
//  - a slot save (stamp, read-back, question, collection record, back link)
//    and a slot delete (stamp, then its collection records) are each one
//    transaction; deleting a stamp that was never saved writes nothing;
//  - the collection record of a strip stamp gets an empty comment;
//  - only the user's typing, photo picks and adds make a slot pending; a
//    scroll or reload leaves no slot pending;
//  - a stored photograph that cannot be decoded leaves that slot's picture
//    empty (its bytes are kept) and is reported once, the other slots load;
//  - a hidden strip hides its scroll bar too, and a slot emptied by "no"
//    shows again when a scroll brings a stamp into it;
//  - a slot that is hidden loses its selection.
class ZavodStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 404;
    static constexpr int kHeight = 292;
    static constexpr int kSlotCount = 6;

    // What the strip needs of the tab that owns it.
    struct Hooks {
        // The factory panel's appearance switch (SetZavodEditMode).
        std::function<void(bool)> setZavodEditMode;
        // Whether ADOZavod stands on a row.
        std::function<bool()> hasCurrentZavod;
        // Reloads the factory panel and the strip (ShowZavodDetails).
        std::function<void()> showZavodDetails;
        // Enables or disables the factory list (cxGrid2).
        std::function<void(bool)> setZavodListEnabled;
        // Gives the keyboard focus to the factory list.
        std::function<void()> focusZavodList;
        // The background colour of grpZavodInfo.
        std::function<QColor()> panelBackground;
    };

    ZavodStrip(AppContext& context, Hooks hooks, QWidget* parent = nullptr);
    ~ZavodStrip() override;

    // Builds the six slots and their arrays once, at start-up.
    void FillStripArrays();
    // Reloads the strip for the current row of ADOZavod; returns the panel to the view appearance.
    void LoadStrip();
    // Every slot key "0", every slot text empty; the photos stay.
    void ClearStripSlots();
    // Shows and enables, or hides and disables, the three buttons and the slots.
    void SetStripActive(bool active);
    // No slot is selected any more.
    void RemoveStripHighlights();

    // The state of one slot's controls; hides its "yes" and "no".
    void SetStripSlotState(int slot, bool bordered, const QColor& colour, bool shown);
    // Fills the six slots with the stamps from the one with that key onward.
    void ShowStripFrom(int firstKey);
    // Fills one slot from the current row of ADOZavodKleima, or empties and hides it.
    void LoadStripSlot(int slot, bool empty);
    // Shows the bar with its range at a position (0: hides it). Does not reload the slots.
    void SetStripScrollBar(int position);
    // Makes `slot` the selected slot.
    void HighlightStripSlot(int slot);
    // The "yes" and the "no" of a slot.
    void SaveStripSlot(int slot);
    void CancelStripSlot(int slot);

    // Event handlers, one per kind of event for all six slots.
    void btnZavodAddKleimoClick();
    void btnZavodDelKleimoClick();
    void ZavodInsertPhoto();
    void btnZKsaveClick(int slot);
    void btnZKcancelClick(int slot);
    void sbZavodKleimoChange();
    void ZavodKleimoTextEnter(int slot);
    void ZavodKleimoTextChange(int slot);
    void ZavodKleimoTextExit(int slot);
    void ZavodKleimoPhotoClick(int slot);

    // The number of stored stamps of the shown factory.
    int StripCount = 0;

    // The factory whose stamps the strip shows (0: none).
    int shownZavodKey() const { return m_zavodKey; }

    // Slot i, 1 to 6 (after FillStripArrays).
    QLineEdit* StripText(int slot) const;
    QFrame* StripPanel(int slot) const;
    ImageControl* StripPhoto(int slot) const;
    QPushButton* StripSave(int slot) const;
    QPushButton* StripCancel(int slot) const;
    // The slot key as the panel's caption holds it: "" empty, "0" new, else the idKleimo.
    QString slotKey(int slot) const;
    // The selected slot, 0 when none.
    int highlightedSlot() const;
    bool isSlotPending(int slot) const;

    QScrollBar* scrollBar() const { return sbZavodKleimo; }
    QPushButton* addButton() const { return btnZavodAddKleimo; }
    QPushButton* deleteButton() const { return btnZavodDelKleimo; }
    QPushButton* insertPhotoButton() const { return btnZavodInsertPhoto; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TMyData& data() const;
    Query& stamps() const;
    StripSlot* slotAt(int slot) const;
    QColor panelBackground() const;
    void connectSlot(StripSlot* slot);
    // Shows the stamps from scroll position `position` on, as a scroll does.
    void showFromPosition(int position);
    // The stamp write with its read-back and, for a new stamp, its collection
    // record and back link, in one transaction; returns the stamp's key.
    int writeSlot(int slot, bool isNew);
    void reopenStamps();
    // The undecodable photographs met while loading slots, reported once.
    void reportPhotoFailure();

    AppContext& m_context;
    Hooks m_hooks;
    // Index 0 is slot 1.
    std::vector<std::unique_ptr<StripSlot>> m_slots;
    int m_zavodKey = 0;
    // SetStripActive's last word: the slots are shown and editable.
    bool m_active = false;
    std::optional<QString> m_photoFailure;
    // The slot field that lost the focus when the window or a menu took it.
    QObject* m_focusLostToWindowSwitch = nullptr;

    QScrollBar* sbZavodKleimo = nullptr;
    QPushButton* btnZavodAddKleimo = nullptr;
    QPushButton* btnZavodDelKleimo = nullptr;
    QPushButton* btnZavodInsertPhoto = nullptr;
};
