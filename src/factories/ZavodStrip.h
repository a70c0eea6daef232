#pragma once

#include "AppContext.h"

#include <QWidget>
#include <functional>

// The strip of the focused factory's stamps, below "Клейма" in the details
// panel: six slots in two rows of three, a scroll bar on their right and the
// buttons "Добавить", "Удалить", "Изменить фото". For now it holds the area
// and the operations the factory editor calls; the slots come with the strip.
class ZavodStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 404;
    static constexpr int kHeight = 292;

    // setZavodEditMode: the factory panel's appearance switch; hasCurrentZavod:
    // whether ADOZavod stands on a row.
    ZavodStrip(AppContext& context, std::function<void(bool)> setZavodEditMode, std::function<bool()> hasCurrentZavod,
               QWidget* parent = nullptr);

    // Builds the slot arrays once at start-up.
    void FillStripArrays();
    // Reloads the strip for the current row of ADOZavod; returns the panel to the view appearance.
    void LoadStrip();
    // Every slot key "0", every slot text empty.
    void ClearStripSlots();
    // Shows and enables, or hides and disables, the three buttons and the slots.
    void SetStripActive(bool active);
    // No slot is selected any more.
    void RemoveStripHighlights();

    // The number of stamps of the focused factory.
    int StripCount = 0;

private:
    AppContext& m_context;
    std::function<void(bool)> m_setZavodEditMode;
    std::function<bool()> m_hasCurrentZavod;
};
