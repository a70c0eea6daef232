#pragma once

#include "AppContext.h"
#include "FrameOperations.h"
#include "StampListSql.h"
#include "WindowSystem.h"

#include <QSet>
#include <QWidget>

class ChoiceList;
class KleimoDetails;
class QPushButton;
class GridView;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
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
    // Fills the details panel from the list's current row and puts it in the view appearance.
    void ShowKleimoDetails();
    void ClearKleimoDetails();
    void SetKleimoEditMode(bool on);

    // Inserts or updates the stamp being edited with its collection record; returns the stamp's key.
    int SaveKleimo();

    // The stamp editor's mode and the flag that swallows the cell click after a double click.
    EditMode KleimoMode = EditMode::None;
    bool SkipKleimoCellClick = false;

    // Handlers, by the names the window has always used. The statistics views share the cell click.
    void cxGrid1DBTableView1CellClick();
    void cxGrid1DBTableView1DblClick();
    void lblShowZavodClick();
    void btnShowLargePhotoClick();
    void btnKleimoAddKleimoClick();
    void btnKleimoEditKleimoClick();
    void btnKleimoDelKleimoClick();
    void btnKleimoSaveClick();
    void btnKleimoCancelClick();
    // The quick search: the user typed, or emptied the field.
    void edtKleimoSearchChange();

    KleimoDetails* details() const { return grpKleimoInfo; }
    GridView* listView() const { return cxGrid1DBTableView1; }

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

    // The record a panel shows or edits, by its keys (0 where the row has none).
    struct RecordKeys {
        int stampId = 0;
        int itemId = 0;
        int zavodId = 0;
    };
    RecordKeys currentKeys() const;
    bool hasCurrentRow() const;
    // Change and double click edit only the record the panel shows.
    bool startEditing();
    void loadShownPhoto();

    void createDetailsPanel();
    void createListButtons();
    void createQuickSearch();
    StampListSql::Filters currentFilters() const;
    ChoiceList* filterListOf(const QString& kind) const;
    TMyData& data() const;
    WindowSystem& windows() const { return m_context.windowSystem; }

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
    QPushButton* btnKleimoAddKleimo = nullptr;
    QPushButton* btnKleimoDelKleimo = nullptr;
    QPushButton* btnKleimoEditKleimo = nullptr;
    QLineEdit* edtKleimoSearch = nullptr;
    KleimoDetails* grpKleimoInfo = nullptr;
    // What the panel shows (ShowKleimoDetails) and what the editor writes (set when editing starts):
    // a keyboard move in the list changes neither, so the panel's values never land on another record.
    RecordKeys m_shown;
    bool m_showsRow = false;
    RecordKeys m_edited;
    // Stamps whose stored photograph could not be shown and was reported already.
    QSet<int> m_reportedPhotos;
    QFrame* Panel8 = nullptr;
    LinkLabel* Label4 = nullptr;
};
