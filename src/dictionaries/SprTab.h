#pragma once

#include "AppContext.h"
#include "FrameOperations.h"

#include <QVector>
#include <QWidget>
#include <array>
#include <optional>

class GridView;
class Query;
class SprBox;
class TMyData;
struct SprKind;

// The "Справочники" tab (TabSheet4): countries, provinces and cities side by
// side, each in a third of the tab, as a chain: a click on a country narrows
// the provinces to it and the cities to its first province; a click on a
// province narrows the cities. A keyboard move only changes the current entry.
// Add, edit and delete are one mechanism for the three dictionaries, driven by
// their level (0 countries, 1 provinces, 2 cities; see SprKinds.h).
class SprTab : public QWidget {
    Q_OBJECT
public:
    explicit SprTab(AppContext& context, QWidget* parent = nullptr);

    void plugInto(FrameOperations& operations);

    // Each box one third of the tab's width, the next starting where the previous ends.
    void layoutGroupBoxes();

    // 0 reopens the three lists unnarrowed; a country id reopens the countries
    // (keeping their statement), makes that country current (else the first)
    // and narrows the chain from it.
    void RefreshSprLists(int countryId);
    void NarrowGuberniaList(int countryId);
    void NarrowGorodList(int provinceId);

    SprBox* box(int level) const { return m_boxes[std::size_t(level)]; }

    // Handlers, by the names the window has always used.
    void cxGridDBTableView4CellClick() { narrowBelow(0); }
    void cxGridDBTableView5CellClick() { narrowBelow(1); }
    void btnShowAllGuberniaClick() { showAll(1); }
    void btnShowAllGorodClick() { showAll(2); }
    void btnSprAddStranaClick() { addEntry(0); }
    void btnSprAddGuberniaClick() { addEntry(1); }
    void btnSprAddGorodClick() { addEntry(2); }
    void btnSprEditStranaClick() { editEntry(0); }
    void btnSprEditGuberniaClick() { editEntry(1); }
    void btnSprEditGorodClick() { editEntry(2); }
    void btnSprDelStranaClick() { deleteEntry(0); }
    void btnSprDelGuberniaClick() { deleteEntry(1); }
    void btnSprDelGorodClick() { deleteEntry(2); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TMyData& data() const;
    Query& list(int level) const;
    void BindDataSources();
    void connectHandlers();

    // The lists below level follow its current entry: each is narrowed to the
    // current entry of the one above, or closed when that one is empty.
    void narrowBelow(int level);
    // The list of level narrowed to the entries linked to parentId.
    void narrow(int level, int parentId);
    void showAll(int level);
    // Makes the entry with that key current; stays put when there is none.
    void locate(int level, int id);

    // The keys of the current entries of levels 0 to depth-1. When one of
    // these lists shows no entry, says which entry to select and gives nothing.
    std::optional<QVector<int>> currentKeys(int depth);
    // The lists after a change: the chain narrowed from the country keys[0]
    // (all unnarrowed when there is none), the province keys[1] and its cities,
    // and the entries of keys made current.
    void showChain(const QVector<int>& keys);

    void addEntry(int level);
    void editEntry(int level);
    void deleteEntry(int level);

    AppContext& m_context;
    std::array<SprBox*, 3> m_boxes{};
};
