#pragma once

#include <QString>
#include <functional>

// The editors' mode: editing an existing record, adding a new one, or neither.
enum class EditMode { Editing = 0, Adding = 1, None = 2 };

// The tab operations the main window runs at start-up and on a tab change.
// Each tab widget plugs in the ones it owns (its plugInto()); one that nobody
// has plugged in does nothing. The frame calls them by these names only, so a
// tab grows without the frame changing.
struct FrameOperations {
    // MyData has just been created: bind the grids to its data sources.
    std::function<void()> BindDataSources;
    // "Заводы": fill the stamp strip's five slot arrays.
    std::function<void()> FillStripArrays;
    // "Клейма": FillStranaCombo/FillGuberniaCombo/FillGorodCombo on the three place filters, with "Все".
    std::function<void()> FillFilterPlaceCombos;
    // "Клейма": the owner filter.
    std::function<void()> FillOwnerCombo;
    // "Заводы": the same three fills on ZavodStrana/ZavodGubernia/ZavodGorod, without "Все".
    std::function<void()> FillZavodPlaceCombos;
    // One place dictionary changed ("Strana", "Gubernia" or "Gorod"): its stamp
    // filter list is refilled with "Все" and the factory editor's list without it.
    std::function<void(const QString& kind)> FillFilterPlaceCombo;
    std::function<void(const QString& kind)> FillZavodPlaceCombo;
    std::function<void()> RefreshKleimaList;
    // "Клейма": the stamp list's cell-click handler, which the statistics views share.
    std::function<void()> cxGrid1DBTableView1CellClick;
    std::function<void()> RefreshZavodList;
    // "Заводы": the factory list goes to the factory with this key (staying put when there is none) and shows it.
    std::function<void(int idZavod)> LocateZavod;
    // "Справочники": 0 reopens the three lists unfiltered, a country id narrows them.
    std::function<void(int)> RefreshSprLists;
    // "Заводы": the unsaved-changes guard before a tab change; false keeps the current tab.
    std::function<bool(int fromIndex, int toIndex)> PageControl1Changing;
    // "Отчеты" menu: the two HTML reports.
    std::function<void()> mnuExportDublClick;
    std::function<void()> mnuExportAllClick;
};

// Runs an operation when one is plugged in.
template <typename Result, typename... Args, typename... Given>
Result runOperation(const std::function<Result(Args...)>& operation, Result fallback, Given&&... args)
{
    return operation ? operation(std::forward<Given>(args)...) : fallback;
}

template <typename... Args, typename... Given>
void runOperation(const std::function<void(Args...)>& operation, Given&&... args)
{
    if (operation)
        operation(std::forward<Given>(args)...);
}

// Whoever changes a place dictionary refills both lists of that dictionary.
inline void refillPlaceLists(const FrameOperations& operations, const QString& kind)
{
    runOperation(operations.FillFilterPlaceCombo, kind);
    runOperation(operations.FillZavodPlaceCombo, kind);
}
