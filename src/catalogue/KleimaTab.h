#pragma once

#include "AppContext.h"
#include "FrameOperations.h"
#include "StampListSql.h"

#include <QWidget>

class ChoiceList;
class GridView;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class LinkLabel;
class Query;

// The "Клейма" tab (TabSheet1): the filter box above the stamp list, the
// details of the selected stamp on the right, and the web-site link in the
// top right corner.
class KleimaTab : public QWidget {
    Q_OBJECT
public:
    // Width kept free on the right of the filter box and the list for the details panel.
    static constexpr int kDetailsWidth = 343;
    // Top of the box "Список клейм", under the filter box.
    static constexpr int kListTop = 94;
    // Height of the strip inside that box that holds the buttons above the list.
    static constexpr int kListButtonsHeight = 30;

    explicit KleimaTab(AppContext& context, QWidget* parent = nullptr);

    void plugInto(FrameOperations& operations);

    // The filter box's own layout: two columns of label and list, each half of the box.
    void layoutFilterBox();

    // The four filter fills, all with "Все" first and selected.
    void FillFilterPlaceCombos();
    void FillOwnerCombo();
    // One place dictionary ("Strana", "Gubernia", "Gorod") changed: its filter list is refilled.
    void FillFilterPlaceCombo(const QString& kind);

    // Appends the list statement under the current filters to the query's text and binds LNAME.
    void BuildKleimaListSql(Query& query);
    // Reopens the stamp list under the current filters on its first row and shows that row.
    void RefreshKleimaList();
    // Shows the current row of the list in the details panel.
    void ShowKleimoDetails();

    // The stamp editor's mode and the flag that swallows the cell click after a double click.
    EditMode KleimoMode = EditMode::None;
    bool SkipKleimoCellClick = false;

signals:
    void Label4Clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createFilterBox();
    void createStampList();
    void createWebSiteLink();
    void connectFilterList(ChoiceList* list, void (KleimaTab::*handler)());
    void BindDataSources();

    // Each of the three user events of a filter list reopens the list.
    void cbFilterStranaExit();
    void cbFilterGuberniaExit();
    void cbFilterGorodExit();
    void cbFilterOwnerExit();

    StampListSql::Filters currentFilters() const;
    ChoiceList* filterListOf(const QString& kind) const;
    TMyData& data() const;

    AppContext& m_context;
    QGroupBox* grpFilter = nullptr;
    QLabel* lblFilterStrana = nullptr;
    QLabel* lblFilterGubernia = nullptr;
    QLabel* lblFilterGorod = nullptr;
    QLabel* lblFilterOwner = nullptr;
    ChoiceList* cbFilterStrana = nullptr;
    ChoiceList* cbFilterGubernia = nullptr;
    ChoiceList* cbFilterGorod = nullptr;
    ChoiceList* cbFilterOwner = nullptr;
    QGroupBox* grpKleimaList = nullptr;
    // The buttons above the list go in here.
    QHBoxLayout* kleimaListButtons = nullptr;
    GridView* cxGrid1DBTableView1 = nullptr;
    QFrame* Panel8 = nullptr;
    LinkLabel* Label4 = nullptr;
};
