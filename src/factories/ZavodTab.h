#pragma once

#include "AppContext.h"
#include "FrameOperations.h"
#include "WindowSystem.h"

#include <QWidget>
#include <optional>

class ChoiceList;
class TMyData;
class ZavodDetails;
class ZavodList;
class ZavodStrip;

// The "Заводы" tab (TabSheet2): the factory list on the left, the details of
// the factory shown on the right with the strip of its stamps; the editor's
// mode, its two unsaved-changes guards, and add, edit, save, cancel, delete.
class ZavodTab : public QWidget {
    Q_OBJECT
public:
    explicit ZavodTab(AppContext& context, QWidget* parent = nullptr);

    void plugInto(FrameOperations& operations);

    // The factory editor's mode and the flag that swallows the cell click after a double click.
    EditMode ZavodMode = EditMode::None;
    bool SkipZavodCellClick = false;

    void RefreshZavodList();
    void ShowZavodDetails();
    void ClearZavodDetails();
    void SetZavodEditMode(bool editing);
    // Completes, or stops at a place question with no factory written; true when it completed.
    bool SaveZavod();

    // The key of the factory the panel shows (0: none, or a new one being added).
    // Saves write this factory, wherever the list's focus stands.
    int shownZavodKey() const { return m_shownKey; }

    ZavodList* list() const { return m_list; }
    ZavodDetails* details() const { return m_details; }
    ZavodStrip* strip() const { return m_strip; }

    // Handlers, by the names the window has always used.
    void cxGridDBTableView1CellClick();
    void cxGridDBTableView1DblClick();
    void cxGridDBTableView1FocusedRecordChanged(int previousRow, int row);
    bool PageControl1Changing(int fromIndex, int toIndex);
    void btnZavodAddZavodClick();
    void btnZavodEditZavodClick();
    void btnZavodDelZavodClick();
    void btnZavodSaveClick();
    void btnZavodCancelClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TMyData& data() const;
    bool hasCurrentZavod() const;
    int currentZavodKey() const;
    void BindDataSources();
    void FillZavodPlaceCombos();
    void FillZavodPlaceCombo(const QString& kind);
    // The editor's list of one dictionary ("Strana", "Gubernia", "Gorod").
    ChoiceList* placeList(const QString& kind) const;
    void connectHandlers();
    WindowSystem& windows() const { return m_context.windowSystem; }
    // Asks the unsaved-changes question.
    WindowSystem::Answer askUnsaved() const;
    // One place of the save: its key, found or added on "Yes"; nothing when the user declined.
    std::optional<int> resolvePlace(const QString& kind, const QString& name, const QString& parentColumn, int parentId,
                                    const QString& question, const QString& caption);
    // The list's focus goes back to the factory being edited (the row it left, when adding).
    void returnFocusToEdit(int previousRow);

    AppContext& m_context;
    ZavodList* m_list = nullptr;
    ZavodDetails* m_details = nullptr;
    ZavodStrip* m_strip = nullptr;
    int m_shownKey = 0;
    // A left press on the list is under way: a cell click will follow the focus change.
    bool m_listPressed = false;
};
