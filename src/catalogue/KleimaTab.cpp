/*
 * Builds the catalogue's stamp tab: a filter box of four choice lists, a stamp grid on the data
 * module's stamp query with its buttons and quick search, and a details panel for the current row.
 * Filter changes, searches and deletions reopen the stamp query with SQL rebuilt from the current
 * filters; a save reopens it with its SQL as it stands. Each refill of the panel goes through
 * ShowKleimoDetails, which also remembers the keys of the row it shows. Editing starts only on
 * that shown row, adding keeps the factory chosen at its start, and both end in SaveKleimo, which
 * writes inside one transaction. plugInto installs these methods in the FrameOperations table, and
 * widget geometry is set by hand on resize.
 */
#include "KleimaTab.h"

#include "ChoiceList.h"
#include "ChoiceListFill.h"
#include "DataModule.h"
#include "DbError.h"
#include "ErrorReporter.h"
#include "GridView.h"
#include "ImageControl.h"
#include "KleimoDetails.h"
#include "LinkLabel.h"
#include "MainWindow.h"
#include "MemoEdit.h"
#include "ProjectLinks.h"
#include "StampWriter.h"
#include "TabControl.h"
#include "WindowSystem.h"
#include "dialogs/FrmLargePhoto.h"
#include "dictionaries/SprLookup.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// Filter box geometry in pixels: its top and height, the tops of its two rows and the height of a
// list.
constexpr int kFilterTop = 4;
constexpr int kFilterHeight = 86;
constexpr int kFirstRowTop = 24;
constexpr int kSecondRowTop = 54;
constexpr int kRowHeight = 22;
// Room for a caption that wraps to two lines ("Владелец завода"), centred on its list.
constexpr int kLabelHeight = 30;
// Lifts the taller label so it is centred on its list: (30 - 22) / 2 = 4 pixels.
constexpr int kLabelRaise = (kLabelHeight - kRowHeight) / 2;
// The fixed size of the web-site link panel, anchored at the top right.
constexpr int kPanel8Width = 330;
constexpr int kPanel8Height = 22;
constexpr int kListBottomMargin = 4;
// The details panel starts under the web-site link.
constexpr int kDetailsTop = 30;

// Shown whenever editing cannot start because no shown stamp is current.
const QString kChooseStamp = QStringLiteral("Выберите клеймо, в которое хотите внести изменения");

// Word wrap lets a long caption use the second line of its taller box.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setWordWrap(true);
    return label;
}

// Editable, and Enter inserts nothing: the lists hold only what the catalogue has.
ChoiceList* makeFilterList(QWidget* parent, const char* name)
{
    auto* list = new ChoiceList(parent);
    list->setObjectName(QString::fromLatin1(name));
    return list;
}

} // namespace

// The order matters: the list buttons go into the row made with the stamp list, and the grid must
// exist before createListButtons connects its signals.
KleimaTab::KleimaTab(AppContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("TabSheet1"));
    createFilterBox();
    createStampList();
    createListButtons();
    createDetailsPanel();
    createWebSiteLink();
}

// Each call wraps whatever BindDataSources holds at that moment, so the table should receive this
// tab once.
void KleimaTab::plugInto(FrameOperations& operations)
{
    // Other tabs bind their grids in the same operation: keep theirs.
    operations.BindDataSources = [this, previous = operations.BindDataSources] {
        // The binding installed earlier runs before this tab's.
        runOperation(previous);
        BindDataSources();
    };
    operations.FillFilterPlaceCombos = [this] { FillFilterPlaceCombos(); };
    operations.FillOwnerCombo = [this] { FillOwnerCombo(); };
    operations.FillFilterPlaceCombo = [this](const QString& kind) { FillFilterPlaceCombo(kind); };
    operations.RefreshKleimaList = [this] { RefreshKleimaList(); };
    operations.cxGrid1DBTableView1CellClick = [this] { cxGrid1DBTableView1CellClick(); };
}

TMyData& KleimaTab::data() const
{
    return *m_context.MyData;
}

void KleimaTab::BindDataSources()
{
    cxGrid1DBTableView1->setDataSource(&data().DSKleima);
}

void KleimaTab::FillFilterPlaceCombos()
{
    // Each of the three lists starts with "Все" selected.
    ChoiceListFill fill(data());
    fill.FillStranaCombo(cbFilterStrana, true);
    fill.FillGuberniaCombo(cbFilterGubernia, true);
    fill.FillGorodCombo(cbFilterGorod, true);
}

void KleimaTab::FillOwnerCombo()
{
    ChoiceListFill(data()).FillOwnerCombo(cbFilterOwner);
}

void KleimaTab::FillFilterPlaceCombo(const QString& kind)
{
    // A kind with no filter list on this tab is ignored.
    if (ChoiceList* list = filterListOf(kind))
        ChoiceListFill(data()).FillPlaceCombo(kind, list, true);
}

ChoiceList* KleimaTab::filterListOf(const QString& kind) const
{
    if (kind == QLatin1String("Strana"))
        return cbFilterStrana;
    if (kind == QLatin1String("Gubernia"))
        return cbFilterGubernia;
    if (kind == QLatin1String("Gorod"))
        return cbFilterGorod;
    return nullptr;
}

StampListSql::Filters KleimaTab::currentFilters() const
{
    // Each list gives its index and its typed text; the search text is empty while the field is
    // not yet created.
    const auto choice = [](const ChoiceList* list) { return FilterChoice{list->currentIndex(), list->text()}; };
    return {choice(cbFilterStrana), choice(cbFilterGubernia), choice(cbFilterGorod), choice(cbFilterOwner),
            edtKleimoSearch ? edtKleimoSearch->text() : QString()};
}

void KleimaTab::BuildKleimaListSql(Query& query)
{
    SprLookup lookup(data());
    // Dictionary names chosen in the filters become ids through the lookup, which lives only for
    // this call.
    const StampListSql builder(
        [&lookup](const QString& kind, const QString& name) { return lookup.GetSprId(kind, name); });
    builder.appendTo(query, data(), currentFilters());
}

void KleimaTab::RefreshKleimaList()
{
    // The SQL is cleared and rebuilt from the current filters on each refresh; the first row is
    // then shown in the panel.
    Query& list = data().ADOKleima;
    list.close();
    list.clearSql();
    BuildKleimaListSql(list);
    list.open();
    list.first();
    ShowKleimoDetails();
}

bool KleimaTab::hasCurrentRow() const
{
    const Query& list = data().ADOKleima;
    // A row is current only when the query is open, not past its end and not empty.
    return list.isOpen() && !list.eof() && list.recordCount() > 0;
}

KleimaTab::RecordKeys KleimaTab::currentKeys() const
{
    // With no current row the keys are default-constructed.
    if (!hasCurrentRow())
        return {};
    const Query& list = data().ADOKleima;
    return {data().GetFieldValue(list, QStringLiteral("idKleimo")).toInt(),
            data().GetFieldValue(list, QStringLiteral("idItem")).toInt(),
            data().GetFieldValue(list, QStringLiteral("idZavod")).toInt()};
}

void KleimaTab::ClearKleimoDetails()
{
    grpKleimoInfo->ClearKleimoDetails();
}

void KleimaTab::ShowKleimoDetails()
{
    // Cleared and forgotten first, so with no current row the panel stays empty and m_showsRow
    // false.
    ClearKleimoDetails();
    m_showsRow = false;
    m_shown = {};
    if (hasCurrentRow()) {
        const Query& list = data().ADOKleima;
        TMyData& d = data();
        SprLookup spr(d);
        // Example: kind Strana with link lnkStrana reads that field as an id and shows the country
        // name the lookup gives for it.
        const auto placeName = [&](const char* kind, const char* link) {
            return spr.GetSprName(QString::fromLatin1(kind), d.GetFieldValue(list, QString::fromLatin1(link)).toInt());
        };
        grpKleimoInfo->lblKleimoStrana->setText(placeName("Strana", "lnkStrana"));
        grpKleimoInfo->lblKleimoGubernia->setText(placeName("Gubernia", "lnkGubernia"));
        grpKleimoInfo->lblKleimoGorod->setText(placeName("Gorod", "lnkGorod"));
        const QString lastName = d.GetFieldText(list, QStringLiteral("tLName"));
        const QString firstName = d.GetFieldText(list, QStringLiteral("tFName"));
        const QString middleName = d.GetFieldText(list, QStringLiteral("tMName"));
        grpKleimoInfo->lblKleimoAddress->setText(d.GetFieldText(list, QStringLiteral("tAddress")));
        // Surname, first name and middle name joined by single spaces; an empty part still leaves
        // its space.
        grpKleimoInfo->lblKleimoOwner->setText(lastName + QLatin1Char(' ') + firstName + QLatin1Char(' ') + middleName);
        grpKleimoInfo->KleimoText->setText(d.GetFieldText(list, QStringLiteral("tText")));
        grpKleimoInfo->cbKleimoInCol->setChecked(d.GetFieldValue(list, QStringLiteral("tInCol")).toBool());
        grpKleimoInfo->cbKleimoDubl->setChecked(d.GetFieldValue(list, QStringLiteral("tDubl")).toBool());
        d.LoadMemo(list, QStringLiteral("mComment"), *grpKleimoInfo->KleimoComment);
        // Recorded after the panel is filled; startEditing checks the list's row against these
        // keys.
        m_shown = currentKeys();
        m_showsRow = true;
        // The photo comes last, so m_shown.stampId is already set when a failure is reported.
        loadShownPhoto();
    }
    // Every refill ends with the panel out of edit mode and the list's buttons enabled.
    SetKleimoEditMode(false);
}

void KleimaTab::loadShownPhoto()
{
    // Only PhotoError is caught here; any other failure leaves this method.
    try {
        data().LoadPhoto(data().ADOKleima, QStringLiteral("tPhoto"), *grpKleimoInfo->KleimoPhoto);
    } catch (const PhotoError& failure) {
        // The control keeps the stored bytes, so a save writes them back; the picture stays empty.
        // Told once per stamp: the panel is refilled on every filter keystroke.
        if (m_reportedPhotos.contains(m_shown.stampId))
            return;
        m_reportedPhotos.insert(m_shown.stampId);
        windows().error(QStringLiteral("Фотографию клейма «%1» не удалось показать: %2")
                            .arg(grpKleimoInfo->KleimoText->text(), failure.message()));
    }
}

void KleimaTab::SetKleimoEditMode(bool on)
{
    // The panel's caption and buttons first, then the list's buttons, as one switch.
    grpKleimoInfo->applyAppearance(on);
    // The list's add, edit and delete buttons are disabled while editing, so no other record is
    // started before save or cancel.
    btnKleimoAddKleimo->setEnabled(!on);
    btnKleimoEditKleimo->setEnabled(!on);
    btnKleimoDelKleimo->setEnabled(!on);
}

void KleimaTab::cxGrid1DBTableView1CellClick()
{
    // Set by a double click that started editing: exactly one following cell click is swallowed,
    // so the panel is not refilled and edit mode not left.
    if (SkipKleimoCellClick) {
        SkipKleimoCellClick = false;
        return;
    }
    ShowKleimoDetails();
}

bool KleimaTab::startEditing()
{
    if (!hasCurrentRow()) {
        windows().information(kChooseStamp);
        return false;
    }
    // The panel may still show the row last clicked while the list's current row moved with the keys:
    // editing starts only on the record shown, so its values are never written over another one.
    if (!m_showsRow || currentKeys().itemId != m_shown.itemId) {
        windows().information(kChooseStamp);
        return false;
    }
    // The edited keys are a copy of the shown ones, used by SaveKleimo however the list's row
    // moves meanwhile.
    KleimoMode = EditMode::Editing;
    m_edited = m_shown;
    return true;
}

void KleimaTab::cxGrid1DBTableView1DblClick()
{
    if (!startEditing())
        return;
    // Set only once editing has really started, so a refused double click does not swallow the
    // next click.
    SkipKleimoCellClick = true;
    SetKleimoEditMode(true);
}

void KleimaTab::btnKleimoEditKleimoClick()
{
    if (startEditing())
        SetKleimoEditMode(true);
}

void KleimaTab::btnKleimoAddKleimoClick()
{
    // Adding needs a current row to take the factory id from.
    if (!hasCurrentRow()) {
        windows().information(QStringLiteral("Необходимо выделить завод либо ввести клеймо из закладки \"Заводы\""));
        return;
    }
    KleimoMode = EditMode::Adding;
    // The new stamp goes to the factory selected now, wherever the list's focus moves meanwhile.
    m_edited = {0, 0, currentKeys().zavodId};
    ClearKleimoDetails();
    SetKleimoEditMode(true);
    const QString file = windows().openPicture();
    // A cancelled picker leaves the cleared panel in edit mode, so the stamp can still be filled
    // by hand and saved.
    if (file.isEmpty())
        return;
    data().LoadPictureFile(file, *grpKleimoInfo->KleimoPhoto);
    // The picture's file name, extension included, becomes the stamp text, and the new stamp is
    // marked as in the collection.
    grpKleimoInfo->KleimoText->setText(QFileInfo(file).fileName());
    grpKleimoInfo->cbKleimoInCol->setChecked(true);
}

void KleimaTab::btnKleimoCancelClick()
{
    // Refilled from the list's current row, so every unsaved change in the panel is dropped.
    KleimoMode = EditMode::None;
    SetKleimoEditMode(false);
    ShowKleimoDetails();
}

void KleimaTab::btnKleimoSaveClick()
{
    SaveKleimo();
}

int KleimaTab::SaveKleimo()
{
    // Adding inserts a new stamp and a new collection record; otherwise the ids of the record
    // whose editing started are updated.
    const bool adding = KleimoMode == EditMode::Adding;
    const bool inCollection = grpKleimoInfo->cbKleimoInCol->isChecked();
    int stampId = adding ? 0 : m_edited.stampId;
    int itemId = adding ? 0 : m_edited.itemId;
    {
        // The stamp, its collection record and the back link: all of them or none.
        Transaction transaction(data().ADOConnection);
        StampWriter writer(data());
        writer.writeStamp(adding ? StampWriter::Write::Insert : StampWriter::Write::Update, stampId, m_edited.zavodId,
                          grpKleimoInfo->KleimoText->text(), *grpKleimoInfo->KleimoPhoto);
        if (adding)
            stampId = writer.lastStampKey();
        // Returns the item's id, which is new when itemId was 0.
        itemId = writer.SaveCollectionItem(itemId, stampId, inCollection, grpKleimoInfo->cbKleimoDubl->isChecked(),
                                           grpKleimoInfo->KleimoComment->memoText());
        // The back link is written only for a new stamp that is in the collection.
        if (adding && inCollection)
            writer.linkItemsCol(stampId, itemId);
        transaction.commit();
    }

    // Reopened with the SQL it already has, not rebuilt, then positioned on the saved item so the
    // panel shows it.
    Query& list = data().ADOKleima;
    list.close();
    list.open();
    list.locate(QStringLiteral("idItem"), itemId);
    ShowKleimoDetails();
    SetKleimoEditMode(false);
    cxGrid1DBTableView1->setFocus();
    return stampId;
}

void KleimaTab::btnKleimoDelKleimoClick()
{
    // Any answer other than Yes, including a closed box, cancels the deletion.
    if (windows().messageBox(QStringLiteral("Вы действительно хотите удалить элемент коллекции?"),
                             QStringLiteral("Подтверждение удаления.."),
                             WindowSystem::Buttons::YesNo) != WindowSystem::Answer::Yes)
        return;
    const RecordKeys keys = currentKeys();
    {
        // The record and, when nothing else points to it, its stamp: both or neither.
        Transaction transaction(data().ADOConnection);
        Query& q = data().ADOQuery;
        q.close();
        data().ADOCommand.setCommandText(QStringLiteral("delete * from ItemsCol where idItem=") +
                                         QString::number(keys.itemId));
        data().ADOCommand.execute();
        // One row is enough to tell that another collection record still uses the stamp, which is
        // then kept.
        q.setSql(QStringLiteral("select top 1 idItem from ItemsCol where lnkKleimo=") + QString::number(keys.stampId));
        q.open();
        if (q.recordCount() == 0) {
            data().ADOCommand.setCommandText(QStringLiteral("delete * from Kleima where idKleimo=") +
                                             QString::number(keys.stampId));
            data().ADOCommand.execute();
        }
        q.close();
        transaction.commit();
    }
    // Rebuilt from the filters, so the deleted row is gone and the panel shows the first row.
    RefreshKleimaList();
}

void KleimaTab::lblShowZavodClick()
{
    // Without a current row there is no factory to show.
    if (!hasCurrentRow())
        return;
    const int zavodId = currentKeys().zavodId;
    // Straight to the tab: neither the factory list's refresh nor its guard runs.
    m_context.frmMainRus->PageControl1()->setActivePageIndexSilently(1);
    // The factory tab then positions its list on this factory's id.
    runOperation(m_context.frmMainRus->operations().LocateZavod, zavodId);
}

void KleimaTab::btnShowLargePhotoClick()
{
    TfrmLargePhoto* window = m_context.frmLargePhoto;
    // Without the large-photo window nothing is shown.
    if (!window)
        return;
    window->Photo->clear();
    // With no current row the window opens with an empty picture.
    if (hasCurrentRow())
        data().LoadPhoto(data().ADOKleima, QStringLiteral("tPhoto"), *window->Photo);
    // Sized to the picture before it is shown modally through the window system.
    window->fitClientToPicture();
    windows().execDialog(*window);
}

void KleimaTab::cbFilterStranaExit()
{
    RefreshKleimaList();
}

void KleimaTab::cbFilterGuberniaExit()
{
    RefreshKleimaList();
}

void KleimaTab::cbFilterGorodExit()
{
    RefreshKleimaList();
}

void KleimaTab::cbFilterOwnerExit()
{
    RefreshKleimaList();
}

// The list's user change, close-up and exit signals all run the same handler, each wrapped by
// guarded.
void KleimaTab::connectFilterList(ChoiceList* list, void (KleimaTab::*handler)())
{
    for (auto signal : {&ChoiceList::userChanged, &ChoiceList::closeUp, &ChoiceList::exited})
        connect(list, signal, this, guarded([this, handler] { (this->*handler)(); }));
}

void KleimaTab::createFilterBox()
{
    grpFilter = new QGroupBox(QStringLiteral("Фильтр"), this);
    grpFilter->setObjectName(QStringLiteral("grpFilter"));
    // Labels first, so that a long caption never hides the list beside it.
    lblFilterStrana = makeLabel(grpFilter, "lblFilterStrana", QStringLiteral("Страна"));
    lblFilterGubernia = makeLabel(grpFilter, "lblFilterGubernia", QStringLiteral("Губерния"));
    lblFilterGorod = makeLabel(grpFilter, "lblFilterGorod", QStringLiteral("Город/уезд"));
    lblFilterOwner = makeLabel(grpFilter, "lblFilterOwner", QStringLiteral("Владелец завода"));
    cbFilterStrana = makeFilterList(grpFilter, "cbFilterStrana");
    cbFilterGubernia = makeFilterList(grpFilter, "cbFilterGubernia");
    cbFilterGorod = makeFilterList(grpFilter, "cbFilterGorod");
    cbFilterOwner = makeFilterList(grpFilter, "cbFilterOwner");
    lblFilterStrana->setBuddy(cbFilterStrana);
    lblFilterGubernia->setBuddy(cbFilterGubernia);
    lblFilterGorod->setBuddy(cbFilterGorod);
    lblFilterOwner->setBuddy(cbFilterOwner);
    // The box has no layout: the tab watches its resizes and places the labels and lists itself.
    grpFilter->installEventFilter(this);
    connectFilterList(cbFilterStrana, &KleimaTab::cbFilterStranaExit);
    connectFilterList(cbFilterGubernia, &KleimaTab::cbFilterGuberniaExit);
    connectFilterList(cbFilterGorod, &KleimaTab::cbFilterGorodExit);
    connectFilterList(cbFilterOwner, &KleimaTab::cbFilterOwnerExit);
}

void KleimaTab::createStampList()
{
    grpKleimaList = new QGroupBox(QStringLiteral("Список клейм"), this);
    grpKleimaList->setObjectName(QStringLiteral("grpKleimaList"));
    auto* box = new QVBoxLayout(grpKleimaList);
    box->setContentsMargins(4, 4, 4, 4);
    box->setSpacing(4);
    auto* buttons = new QWidget(grpKleimaList);
    buttons->setObjectName(QStringLiteral("kleimaListButtons"));
    buttons->setFixedHeight(kListButtonsHeight);
    kleimaListButtons = new QHBoxLayout(buttons);
    kleimaListButtons->setContentsMargins(0, 0, 0, 0);
    kleimaListButtons->addStretch();
    box->addWidget(buttons);

    cxGrid1DBTableView1 = new GridView(grpKleimaList);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->addColumn(QStringLiteral("cxGrid1DBKleimaCol1"), QStringLiteral("Наименование клейма"),
                                   QStringLiteral("tText"), 329);
    cxGrid1DBTableView1->addColumn(QStringLiteral("cxGrid1DBKleimaCol2"), QStringLiteral("Владелец завода"),
                                   QStringLiteral("tLName"), 114);
    cxGrid1DBTableView1->addColumn(QStringLiteral("cxGrid1DBKleimaCol3"), QStringLiteral("В коллекции"),
                                   QStringLiteral("tInCol"), 115, true);
    cxGrid1DBTableView1->addColumn(QStringLiteral("cxGrid1DBKleimaCol4"), QStringLiteral("Дубликаты"),
                                   QStringLiteral("tDubl"), 102, true);
    box->addWidget(cxGrid1DBTableView1, 1);
}

void KleimaTab::createListButtons()
{
    const auto makeButton = [this](const char* name, const QString& caption, void (KleimaTab::*handler)()) {
        // Parented to the buttons' row widget; inserted into its layout below.
        auto* button = new QPushButton(caption, kleimaListButtons->parentWidget());
        button->setObjectName(QString::fromLatin1(name));
        connect(button, &QPushButton::clicked, this, guarded([this, handler] { (this->*handler)(); }));
        return button;
    };
    btnKleimoAddKleimo = makeButton("btnKleimoAddKleimo", QStringLiteral("Добавить клеймо к выделенному заводу"),
                                    &KleimaTab::btnKleimoAddKleimoClick);
    btnKleimoDelKleimo =
        makeButton("btnKleimoDelKleimo", QStringLiteral("Удалить"), &KleimaTab::btnKleimoDelKleimoClick);
    btnKleimoEditKleimo =
        makeButton("btnKleimoEditKleimo", QStringLiteral("Изменить"), &KleimaTab::btnKleimoEditKleimoClick);
    // In front of the stretch that keeps them at the left.
    kleimaListButtons->insertWidget(0, btnKleimoAddKleimo);
    kleimaListButtons->insertWidget(1, btnKleimoDelKleimo);
    kleimaListButtons->insertWidget(2, btnKleimoEditKleimo);
    // The search field goes after the three buttons and the stretch, at the right end of the row.
    createQuickSearch();

    connect(cxGrid1DBTableView1, &GridView::cellClick, this, guarded([this] { cxGrid1DBTableView1CellClick(); }));
    connect(cxGrid1DBTableView1, &GridView::dblClick, this, guarded([this] { cxGrid1DBTableView1DblClick(); }));
}

void KleimaTab::createQuickSearch()
{
    // At the right end of the buttons' row: the filter box above keeps its layout.
    edtKleimoSearch = new QLineEdit(kleimaListButtons->parentWidget());
    edtKleimoSearch->setObjectName(QStringLiteral("edtKleimoSearch"));
    edtKleimoSearch->setPlaceholderText(QStringLiteral("Поиск (Ctrl+F)"));
    edtKleimoSearch->setToolTip(
        QStringLiteral("Клеймо, владелец завода или примечание содержат этот текст. Esc — весь список."));
    edtKleimoSearch->setClearButtonEnabled(true);
    edtKleimoSearch->setMaximumWidth(240);
    kleimaListButtons->addWidget(edtKleimoSearch, 1);
    // The user's typing and the clear button only; the program never fills the field.
    connect(edtKleimoSearch, &QLineEdit::textEdited, this, guarded([this] { edtKleimoSearchChange(); }));

    auto* find = new QShortcut(QKeySequence::Find, edtKleimoSearch);
    find->setContext(Qt::WindowShortcut); // while the tab shows, wherever the focus is in the window
    // Focuses the field and selects its text; it refreshes nothing, so it needs no guard.
    connect(find, &QShortcut::activated, this, [this] {
        edtKleimoSearch->setFocus(Qt::ShortcutFocusReason);
        edtKleimoSearch->selectAll();
    });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), edtKleimoSearch);
    // Escape acts only while the field itself has the focus.
    escape->setContext(Qt::WidgetShortcut);
    connect(escape, &QShortcut::activated, this, guarded([this] {
                // An empty field ignores Escape and spares a refresh.
                if (edtKleimoSearch->text().isEmpty())
                    return;
                edtKleimoSearch->clear();
                edtKleimoSearchChange();
            }));
}

void KleimaTab::edtKleimoSearchChange()
{
    // Every edit of the search text rebuilds the list with that text among the filters.
    RefreshKleimaList();
}

void KleimaTab::createDetailsPanel()
{
    // The panel's link and button clicks go to this tab's handlers, each through guarded.
    grpKleimoInfo = new KleimoDetails(this);
    connect(grpKleimoInfo->lblShowZavod, &LinkLabel::clicked, this, guarded([this] { lblShowZavodClick(); }));
    connect(grpKleimoInfo->btnShowLargePhoto, &LinkLabel::clicked, this, guarded([this] { btnShowLargePhotoClick(); }));
    connect(grpKleimoInfo->btnKleimoSave, &QPushButton::clicked, this, guarded([this] { btnKleimoSaveClick(); }));
    connect(grpKleimoInfo->btnKleimoCancel, &QPushButton::clicked, this, guarded([this] { btnKleimoCancelClick(); }));
}

void KleimaTab::createWebSiteLink()
{
    Panel8 = new QFrame(this);
    Panel8->setObjectName(QStringLiteral("Panel8"));
    Panel8->setFrameShape(QFrame::NoFrame);
    applyLinkLook(Panel8);
    Label4 = new LinkLabel(webSiteHost(), Panel8);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setAlignment(Qt::AlignCenter);
    // The label fills the fixed-size panel, which has no layout.
    Label4->setGeometry(0, 0, kPanel8Width, kPanel8Height);
    Panel8->resize(kPanel8Width, kPanel8Height);
    connect(Label4, &LinkLabel::clicked, this, &KleimaTab::Label4Clicked);
}

void KleimaTab::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // grpFilter and the list stretch with the tab, leaving the details panel its width at the right;
    // Panel8 is anchored to the top right corner.
    const int leftWidth = qMax(0, width() - kDetailsWidth);
    grpFilter->setGeometry(0, kFilterTop, leftWidth, kFilterHeight);
    grpKleimaList->setGeometry(0, kListTop, leftWidth, qMax(0, height() - kListTop - kListBottomMargin));
    // Six pixels in from the right edge and four down from the top.
    Panel8->move(width() - kPanel8Width - 6, 4);
    grpKleimoInfo->setGeometry(leftWidth + 2, kDetailsTop, kDetailsWidth - 6,
                               qMax(0, height() - kDetailsTop - kListBottomMargin));
}

bool KleimaTab::eventFilter(QObject* watched, QEvent* event)
{
    // The filter box's resizes come from resizeEvent's setGeometry, so the lists follow the tab's
    // width.
    if (watched == grpFilter && event->type() == QEvent::Resize)
        layoutFilterBox();
    return QWidget::eventFilter(watched, event);
}

void KleimaTab::layoutFilterBox()
{
    // Two columns split at half the box width. Example: a width of 600 gives h 300; the left lists
    // run from 80 with width 204, the right labels start at 292 and the right lists at 388 with
    // width 204.
    const int w = grpFilter->width();
    const int h = w / 2;
    const int leftListWidth = h - 96;
    const int rightLabelLeft = h - 8;
    const int rightListLeft = h + 88;
    const int rightListWidth = w - h - 96;

    lblFilterStrana->setGeometry(8, kFirstRowTop - kLabelRaise, 72, kLabelHeight);
    lblFilterGorod->setGeometry(8, kSecondRowTop - kLabelRaise, 72, kLabelHeight);
    cbFilterStrana->setGeometry(80, kFirstRowTop, leftListWidth, kRowHeight);
    cbFilterGorod->setGeometry(80, kSecondRowTop, leftListWidth, kRowHeight);
    lblFilterGubernia->setGeometry(rightLabelLeft, kFirstRowTop - kLabelRaise, 94, kLabelHeight);
    lblFilterOwner->setGeometry(rightLabelLeft, kSecondRowTop - kLabelRaise, 94, kLabelHeight);
    cbFilterGubernia->setGeometry(rightListLeft, kFirstRowTop, rightListWidth, kRowHeight);
    cbFilterOwner->setGeometry(rightListLeft, kSecondRowTop, rightListWidth, kRowHeight);
}
