/*
 * Drives the factory tab: a list bound to the data module's factory query on the left, and a
 * details panel with a stamp strip on the right. An editor mode is switched by add, edit, double
 * click, cancel and save. m_shownKey ties the panel to one factory row, so a save writes that row
 * even after the list's focus has moved; ShowZavodDetails resets the key and refills the panel
 * from the query's current row. Two guards, one on focus change and one on page change, ask about
 * unsaved edits. SkipZavodCellClick and m_listPressed keep the cell click that follows a press
 * from redrawing the panel over a pending edit.
 */
#include "ZavodTab.h"

#include "ChoiceList.h"
#include "DataModule.h"
#include "EditorLook.h"
#include "ErrorReporter.h"
#include "GridView.h"
#include "MainWindow.h"
#include "MemoEdit.h"
#include "ZavodDetails.h"
#include "ZavodList.h"
#include "ZavodStrip.h"
#include "ZavodWriter.h"
#include "catalogue/ChoiceListFill.h"
#include "dictionaries/SprLookup.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

namespace {

// Shown by double click, edit and delete when the factory query has no current row.
const QString kChooseFactory = QStringLiteral("Выберите завод, в который хотите внести изменения");

} // namespace

ZavodTab::ZavodTab(AppContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("TabSheet2"));

    m_list = new ZavodList(this);
    m_details = new ZavodDetails(this);
    // The strip reaches the tab only through these hooks; each lambda captures this and calls back
    // into the tab whenever the strip invokes it.
    ZavodStrip::Hooks stripHooks;
    stripHooks.setZavodEditMode = [this](bool editing) { SetZavodEditMode(editing); };
    stripHooks.hasCurrentZavod = [this] { return hasCurrentZavod(); };
    stripHooks.showZavodDetails = [this] { ShowZavodDetails(); };
    stripHooks.setZavodListEnabled = [this](bool enabled) { m_list->grid()->setEnabled(enabled); };
    stripHooks.focusZavodList = [this] { m_list->view()->setFocus(Qt::OtherFocusReason); };
    stripHooks.panelBackground = [] { return EditorLook::viewBackground(); };
    m_strip = new ZavodStrip(context, std::move(stripHooks));
    // The strip is created here without a parent and is then placed inside the details panel.
    m_details->placeStrip(m_strip);

    // The list stretches both ways; the details keep their width at the right edge.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_details, 0);

    // Connected last, because the connections reach into the views and buttons built above.
    connectHandlers();
}

void ZavodTab::connectHandlers()
{
    GridView* view = m_list->view();
    connect(view, &GridView::cellClick, this, guarded([this] { cxGridDBTableView1CellClick(); }));
    connect(view, &GridView::dblClick, this, guarded([this] { cxGridDBTableView1DblClick(); }));
    connect(view, &GridView::focusedRecordChanged, this,
            guarded([this](int previousRow, int row) { cxGridDBTableView1FocusedRecordChanged(previousRow, row); }));
    // The filter sits on the viewport, which receives the raw mouse presses and releases that
    // eventFilter turns into m_listPressed.
    view->viewport()->installEventFilter(this);

    connect(m_list->addButton(), &QToolButton::clicked, this, guarded([this] { btnZavodAddZavodClick(); }));
    connect(m_list->editButton(), &QToolButton::clicked, this, guarded([this] { btnZavodEditZavodClick(); }));
    connect(m_list->deleteButton(), &QToolButton::clicked, this, guarded([this] { btnZavodDelZavodClick(); }));
    connect(m_details->saveButton(), &QPushButton::clicked, this, guarded([this] { btnZavodSaveClick(); }));
    connect(m_details->cancelButton(), &QPushButton::clicked, this, guarded([this] { btnZavodCancelClick(); }));
}

// Fills the frame's operation slots with this tab's work, so other parts of the window call the
// tab only through FrameOperations.
void ZavodTab::plugInto(FrameOperations& operations)
{
    // Other tabs bind their grids and fill their arrays in the same operations: keep theirs.
    operations.BindDataSources = [this, previous = operations.BindDataSources] {
        // The previous slot, which may be empty, runs first, so tabs chained this way bind in the
        // order they plugged in.
        runOperation(previous);
        BindDataSources();
    };
    operations.FillStripArrays = [this, previous = operations.FillStripArrays] {
        runOperation(previous);
        m_strip->FillStripArrays();
    };
    // These slots are replaced outright rather than chained, so any earlier value in them is
    // dropped.
    operations.FillZavodPlaceCombos = [this] { FillZavodPlaceCombos(); };
    operations.FillZavodPlaceCombo = [this](const QString& kind) { FillZavodPlaceCombo(kind); };
    operations.RefreshZavodList = [this] { RefreshZavodList(); };
    // Moves the query to the given idZavod and redraws the panel. With the query closed,
    // ShowZavodDetails finds no current row and leaves the panel blank.
    operations.LocateZavod = [this](int idZavod) {
        if (data().ADOZavod.isOpen())
            data().ADOZavod.locate(QStringLiteral("idZavod"), idZavod);
        ShowZavodDetails();
    };
    operations.PageControl1Changing = [this](int fromIndex, int toIndex) {
        return PageControl1Changing(fromIndex, toIndex);
    };
}

TMyData& ZavodTab::data() const
{
    return *m_context.MyData;
}

// A row counts as current only when the query is open, not past its end and not empty.
bool ZavodTab::hasCurrentZavod() const
{
    const Query& zavod = data().ADOZavod;
    return zavod.isOpen() && !zavod.eof() && zavod.recordCount() > 0;
}

int ZavodTab::currentZavodKey() const
{
    // 0 stands for no factory, the same value that m_shownKey uses for none or for a new factory.
    return hasCurrentZavod() ? data().ADOZavod.value(QStringLiteral("idZavod")).toInt() : 0;
}

void ZavodTab::BindDataSources()
{
    m_list->bindTo(&data().DSZavod);
}

void ZavodTab::FillZavodPlaceCombos()
{
    ChoiceListFill fill(data());
    fill.FillStranaCombo(m_details->strana(), false);
    fill.FillGuberniaCombo(m_details->gubernia(), false);
    fill.FillGorodCombo(m_details->gorod(), false);
}

// Any other kind yields nullptr, which FillZavodPlaceCombo and resolvePlace treat as nothing to
// fill or set.
ChoiceList* ZavodTab::placeList(const QString& kind) const
{
    return kind == QLatin1String("Strana")     ? m_details->strana()
           : kind == QLatin1String("Gubernia") ? m_details->gubernia()
           : kind == QLatin1String("Gorod")    ? m_details->gorod()
                                               : nullptr;
}

void ZavodTab::FillZavodPlaceCombo(const QString& kind)
{
    if (ChoiceList* list = placeList(kind))
        ChoiceListFill(data()).FillPlaceCombo(kind, list, false);
}

// ---------------------------------------------------------------- list and details

void ZavodTab::RefreshZavodList()
{
    // Refetches the rows, then redraws the panel from whatever row the query lands on.
    ZavodList::reopen(data().ADOZavod);
    ShowZavodDetails();
}

void ZavodTab::ShowZavodDetails()
{
    // Always clears first, so a closed or empty query leaves a blank panel with m_shownKey at 0.
    ClearZavodDetails();
    m_strip->ClearStripSlots();
    m_shownKey = 0;
    if (hasCurrentZavod()) {
        const Query& zavod = data().ADOZavod;
        SprLookup spr(data());
        // The place fields show dictionary names looked up by the row's link keys, not the keys
        // themselves.
        m_details->strana()->setText(
            spr.GetSprName(QStringLiteral("Strana"), zavod.value(QStringLiteral("lnkStrana")).toInt()));
        m_details->gubernia()->setText(
            spr.GetSprName(QStringLiteral("Gubernia"), zavod.value(QStringLiteral("lnkGubernia")).toInt()));
        m_details->gorod()->setText(
            spr.GetSprName(QStringLiteral("Gorod"), zavod.value(QStringLiteral("lnkGorod")).toInt()));
        m_details->address()->setText(data().GetFieldText(zavod, QStringLiteral("tAddress")));
        m_details->lastName()->setText(data().GetFieldText(zavod, QStringLiteral("tLName")));
        m_details->firstName()->setText(data().GetFieldText(zavod, QStringLiteral("tFName")));
        m_details->middleName()->setText(data().GetFieldText(zavod, QStringLiteral("tMName")));
        data().LoadMemo(zavod, QStringLiteral("mComment"), *m_details->comment());
        // Set only after every field has loaded, so m_shownKey always names the row the panel
        // shows.
        m_shownKey = currentZavodKey();
    }
    // Runs outside the if, so the strip reloads even when no factory is current, after
    // ClearStripSlots emptied it.
    m_strip->LoadStrip();
}

void ZavodTab::ClearZavodDetails()
{
    m_details->ClearZavodDetails();
}

void ZavodTab::SetZavodEditMode(bool editing)
{
    // The panel becomes editable while the list's add, edit and delete buttons are switched off,
    // so a second edit cannot start over a pending one.
    m_details->applyAppearance(editing);
    m_list->setToolButtonsEnabled(!editing);
}

// ---------------------------------------------------------------- list events and guards

bool ZavodTab::eventFilter(QObject* watched, QEvent* event)
{
    // Only left presses and double clicks on the list's viewport set the flag. It is cleared by
    // the matching release and again by the cell click handler.
    if (watched == m_list->view()->viewport()) {
        const auto type = event->type();
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_listPressed = true;
        else if (type == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_listPressed = false;
    }
    // Never consumes the event, so the grid still receives every press.
    return QWidget::eventFilter(watched, event);
}

void ZavodTab::cxGridDBTableView1CellClick()
{
    // Cleared first because this click ends the press that the focus handler read.
    m_listPressed = false;
    // The handlers may have moved the dataset while the view was busy with the press.
    m_list->resyncFocusedRow();
    // The flag is set by a double click, or by the focus guard when an edit stays pending. This
    // one click spends it, so a panel holding unsaved edits is not redrawn.
    if (SkipZavodCellClick) {
        SkipZavodCellClick = false;
        return;
    }
    ShowZavodDetails();
}

void ZavodTab::cxGridDBTableView1DblClick()
{
    // Writes a fixed marker to the main window's status panel.
    m_context.frmMainRus->statusPanel()->setText(QStringLiteral("dblclick"));
    if (!hasCurrentZavod()) {
        windows().information(kChooseFactory);
        return;
    }
    // A new factory whose question kept the list's focus stays a new factory.
    const bool keepAdding = ZavodMode == EditMode::Adding && m_shownKey == 0;
    // For example, just after add the mode is Adding and m_shownKey is 0, so the double click
    // keeps Adding and the save still inserts. In every other case the double click edits the
    // focused row.
    ZavodMode = keepAdding ? EditMode::Adding : EditMode::Editing;
    // Swallows the cell click the grid sends along with the double click, so the panel keeps the
    // edit.
    SkipZavodCellClick = true;
    SetZavodEditMode(true);
    // The strip stays inactive for a new factory, which has no key yet.
    m_strip->SetStripActive(!keepAdding);
    m_details->strana()->setFocus();
}

WindowSystem::Answer ZavodTab::askUnsaved() const
{
    return windows().messageBox(QStringLiteral("Вы не сохранили изменения. Сохранить?"),
                                QStringLiteral("Несохраненная запись"), WindowSystem::Buttons::YesNoCancel);
}

// Runs after the list's focus has already moved; previousRow is the row it left.
void ZavodTab::cxGridDBTableView1FocusedRecordChanged(int previousRow, int)
{
    // Read before any question is asked, so it reflects the press that moved the focus.
    const bool clickFollows = m_listPressed;
    if (ZavodMode != EditMode::None) {
        // Cancel leaves the mode set. Yes also leaves it set when SaveZavod stops at a declined
        // place question; No always clears it.
        switch (askUnsaved()) {
        case WindowSystem::Answer::Yes:
            // As the save button: the list ends reopened on the saved factory, the panel showing it.
            SaveZavod();
            break;
        case WindowSystem::Answer::No:
            btnZavodCancelClick();
            break;
        default:
            break;
        }
        if (ZavodMode != EditMode::None) {
            // The edit is still pending: the focus goes back to it, and the click of this press must not drop it.
            returnFocusToEdit(previousRow);
            if (clickFollows)
                SkipZavodCellClick = true;
        }
    }
    // Highlights are removed whatever the answer.
    m_strip->RemoveStripHighlights();
}

// When adding, m_shownKey is 0 and the locate is skipped. A failed locate also falls back to the
// row left. A negative previousRow leaves the focus where it moved.
void ZavodTab::returnFocusToEdit(int previousRow)
{
    Query& zavod = data().ADOZavod;
    if (m_shownKey != 0 && zavod.locate(QStringLiteral("idZavod"), m_shownKey))
        return;
    if (previousRow >= 0)
        zavod.setCurrentRow(previousRow);
}

bool ZavodTab::PageControl1Changing(int fromIndex, int)
{
    // Only a change away from page 1 is guarded; returning true lets the page change go ahead.
    if (fromIndex != 1)
        return true;
    m_strip->RemoveStripHighlights();
    if (ZavodMode == EditMode::None)
        return true;
    switch (askUnsaved()) {
    case WindowSystem::Answer::Yes:
        btnZavodSaveClick();
        // A save that stopped at one of its questions keeps the tab and the edit.
        return ZavodMode == EditMode::None;
    case WindowSystem::Answer::No:
        btnZavodCancelClick();
        return true;
    default:
        // Cancel keeps both the page and the edit.
        return false;
    }
}

// ---------------------------------------------------------------- add, edit, cancel, save, delete

void ZavodTab::btnZavodAddZavodClick()
{
    // m_shownKey at 0 is what the double click and returnFocusToEdit read as a new factory still
    // being added.
    ZavodMode = EditMode::Adding;
    ClearZavodDetails();
    m_shownKey = 0;
    SetZavodEditMode(true);
    m_strip->SetStripActive(false);
}

void ZavodTab::btnZavodEditZavodClick()
{
    if (!hasCurrentZavod()) {
        windows().information(kChooseFactory);
        return;
    }
    // Unlike add, the panel keeps the shown factory's values as the starting point of the edit.
    ZavodMode = EditMode::Editing;
    SetZavodEditMode(true);
    m_strip->SetStripActive(true);
}

void ZavodTab::btnZavodCancelClick()
{
    // Discards the edit by redrawing the panel from the current row; nothing is written.
    ZavodMode = EditMode::None;
    SetZavodEditMode(false);
    ShowZavodDetails();
}

void ZavodTab::btnZavodSaveClick()
{
    // The result is dropped: a stopped save leaves the mode set and the editor open.
    SaveZavod();
}

// Returns the key of an existing name. Otherwise it asks, and on Yes adds the name with parentId
// under parentColumn and returns the new key. An empty parentColumn, as for countries, passes no
// parent value.
std::optional<int> ZavodTab::resolvePlace(const QString& kind, const QString& name, const QString& parentColumn,
                                          int parentId, const QString& question, const QString& caption)
{
    SprLookup spr(data());
    const int id = spr.GetSprId(kind, name);
    // The code reads 0 from GetSprId as a name not in the dictionary.
    if (id != 0)
        return id;
    if (windows().messageBox(question, caption, WindowSystem::Buttons::YesNo) != WindowSystem::Answer::Yes)
        return std::nullopt;
    // Committed at once: a later "No" of the same save leaves the new entry in place.
    const int added =
        spr.AddSprValue(kind, name, parentColumn, parentColumn.isEmpty() ? QString() : QString::number(parentId));
    // The place lists are refilled through the frame's operations so the new entry shows up there.
    refillPlaceLists(m_context.frmMainRus->operations(), kind);
    // The refill empties the editor's list; the name just added stays in it, so that a save
    // stopped by a later "No" does not then offer to add a place with an empty name.
    if (ChoiceList* list = placeList(kind))
        list->setText(name);
    return added;
}

bool ZavodTab::SaveZavod()
{
    // Places resolve country, then province, then city, because a new province needs the country
    // key and a new city the province key. For example, with the country found and the province
    // new, Yes adds the province under that country's key, and its new key goes into the city
    // lookup.
    const std::optional<int> country =
        resolvePlace(QStringLiteral("Strana"), m_details->strana()->text(), QString(), 0,
                     QStringLiteral("Добавить страну в справочник?"), QStringLiteral("Новая страна"));
    // A declined question returns before any factory row is written, though entries added earlier
    // in this save stay.
    if (!country)
        return false;
    const std::optional<int> province =
        resolvePlace(QStringLiteral("Gubernia"), m_details->gubernia()->text(), QStringLiteral("lnkStrana"), *country,
                     QStringLiteral("Добавить губернию в справочник?"), QStringLiteral("Новая губерния"));
    if (!province)
        return false;
    const std::optional<int> city =
        resolvePlace(QStringLiteral("Gorod"), m_details->gorod()->text(), QStringLiteral("lnkGubernia"), *province,
                     QStringLiteral("Добавить город в справочник?"), QStringLiteral("Новая город"));
    if (!city)
        return false;

    ZavodRecord record;
    record.lnkStrana = *country;
    record.lnkGubernia = *province;
    record.lnkGorod = *city;
    record.tAddress = m_details->address()->text();
    record.tLName = m_details->lastName()->text();
    record.tFName = m_details->firstName()->text();
    record.tMName = m_details->middleName()->text();
    record.comment = m_details->comment();
    // Adding inserts and returns the new key; editing updates the row of m_shownKey, wherever the
    // list's focus stands.
    const int key = ZavodWriter(data()).SaveZavodRow(ZavodMode == EditMode::Adding, m_shownKey, record);

    // Mode becomes None before the reopen, so a focus change raised by it finds no pending edit
    // and asks nothing.
    ZavodMode = EditMode::None;
    Query& zavod = data().ADOZavod;
    // Close and open refetch the list with the new or changed row; locate then focuses it before
    // the panel redraws.
    zavod.close();
    zavod.open();
    zavod.locate(QStringLiteral("idZavod"), key);
    ShowZavodDetails();
    SetZavodEditMode(false);
    return true;
}

void ZavodTab::btnZavodDelZavodClick()
{
    if (!hasCurrentZavod()) {
        windows().information(kChooseFactory);
        return;
    }
    if (windows().messageBox(QStringLiteral("Вы действительно хотите удалить завод с коллекцией клейм?"),
                             QStringLiteral("Подтверждение удаления.."),
                             WindowSystem::Buttons::YesNo) != WindowSystem::Answer::Yes)
        return;
    // The key is read while the row is still current; the refresh then drops the deleted row from
    // the list.
    ZavodWriter(data()).DeleteZavod(currentZavodKey());
    RefreshZavodList();
}
