/*
 * Builds the dictionaries tab from three SprBox widgets, one per level, and wires their grids and
 * buttons to one set of handlers that take the level. Each level's list is a data module query
 * (ADOStrana, ADOGubernia, ADOGorod), and narrowing rewrites a lower list's statement to filter on
 * the current key of the list above. Add, edit and delete first collect the current keys down the
 * chain, ask the user and hand the write to SprWriter. They then rebuild the chain with showChain
 * so the changed entry is current, and call refillPlaceLists with the kind word. The grids get
 * their data sources only through the BindDataSources operation that plugInto installs.
 */
#include "SprTab.h"

#include "DataModule.h"
#include "ErrorReporter.h"
#include "GridView.h"
#include "MainWindow.h"
#include "SprBox.h"
#include "SprKinds.h"
#include "SprWriter.h"
#include "WindowSystem.h"
#include "dialogs/FrmNewValue.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

SprTab::SprTab(AppContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("TabSheet4"));
    for (int level = 0; level < kSprLevels; ++level)
        m_boxes[std::size_t(level)] = new SprBox(sprKind(level), this);
    connectHandlers();
}

void SprTab::connectHandlers()
{
    // Only a click narrows; a keyboard move changes the current entry alone.
    connect(box(0)->view(), &GridView::cellClick, this, guarded([this] { cxGridDBTableView4CellClick(); }));
    connect(box(1)->view(), &GridView::cellClick, this, guarded([this] { cxGridDBTableView5CellClick(); }));
    // Each level's add, edit and delete buttons share one handler that is given the level.
    for (int level = 0; level < kSprLevels; ++level) {
        SprBox* b = box(level);
        connect(b->addButton(), &QToolButton::clicked, this, guarded([this, level] { addEntry(level); }));
        connect(b->editButton(), &QToolButton::clicked, this, guarded([this, level] { editEntry(level); }));
        connect(b->deleteButton(), &QToolButton::clicked, this, guarded([this, level] { deleteEntry(level); }));
        // Only boxes that have a show-all button get that connection, which leaves out the
        // countries.
        if (b->showAllButton())
            connect(b->showAllButton(), &QPushButton::clicked, this, guarded([this, level] { showAll(level); }));
    }
}

void SprTab::plugInto(FrameOperations& operations)
{
    // Other tabs bind their grids in the same operation: keep theirs.
    operations.BindDataSources = [this, previous = operations.BindDataSources] {
        // The earlier tabs' binding runs first, then this tab's.
        runOperation(previous);
        BindDataSources();
    };
    operations.RefreshSprLists = [this](int countryId) { RefreshSprLists(countryId); };
}

TMyData& SprTab::data() const
{
    return *m_context.MyData;
}

Query& SprTab::list(int level) const
{
    TMyData& d = data();
    // Any level other than 0 or 1 falls through to the city list.
    switch (level) {
    case 0:
        return d.ADOStrana;
    case 1:
        return d.ADOGubernia;
    default:
        return d.ADOGorod;
    }
}

void SprTab::BindDataSources()
{
    box(0)->view()->setDataSource(&data().DSStrana);
    box(1)->view()->setDataSource(&data().DSGubernia);
    box(2)->view()->setDataSource(&data().DSGorod);
}

void SprTab::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutGroupBoxes();
}

void SprTab::layoutGroupBoxes()
{
    // Integer division: a width of 301 gives three boxes of 100, leaving one pixel unused on the
    // right.
    const int third = width() / 3;
    const int h = height();
    SprBox* strana = box(0);
    SprBox* gubernia = box(1);
    // The first box keeps its current x, and each next box starts at the previous one's right
    // edge.
    strana->setGeometry(strana->x(), 0, third, h);
    gubernia->setGeometry(strana->x() + strana->width(), 0, third, h);
    box(2)->setGeometry(gubernia->x() + gubernia->width(), 0, third, h);
}

// ---------------------------------------------------------------- the chain of lists

void SprTab::RefreshSprLists(int countryId)
{
    // 0 means there is no country to follow, so every list drops its narrowing.
    if (countryId == 0) {
        for (int level = 0; level < kSprLevels; ++level) {
            Query& q = list(level);
            q.close();
            q.setSql(QStringLiteral("select * from ") + sprKind(level).table());
            q.open();
        }
        return;
    }
    Query& strana = list(0);
    strana.close();
    // The country list is reopened with its current statement, and then the country is made
    // current.
    strana.open();
    strana.locate(sprKind(0).keyField(), countryId);
    narrowBelow(0);
}

void SprTab::NarrowGuberniaList(int countryId)
{
    narrow(1, countryId);
}

void SprTab::NarrowGorodList(int provinceId)
{
    narrow(2, provinceId);
}

void SprTab::narrowBelow(int level)
{
    // Narrowing from level 0 runs two passes: the provinces are narrowed to the current country,
    // then the cities to the current (first) row of the freshly opened province list.
    for (int above = level; above + 1 < kSprLevels; ++above) {
        const Query& q = list(above);
        // A closed list ends the walk and leaves the lists below it as they were.
        if (!q.isOpen())
            return;
        if (q.recordCount() == 0)
            list(above + 1).close();
        else
            narrow(above + 1, data().GetFieldValue(q, sprKind(above).keyField()).toInt());
    }
}

void SprTab::narrow(int level, int parentId)
{
    const SprKind& kind = sprKind(level);
    Query& q = list(level);
    q.close();
    // The parent key is written into the statement as a number, not bound as a parameter.
    q.setSql(QStringLiteral("select * from ") + kind.table() + QStringLiteral(" where ") + kind.parentLink +
             QLatin1Char('=') + QString::number(parentId));
    q.open();
}

void SprTab::showAll(int level)
{
    Query& q = list(level);
    q.close();
    q.setSql(QStringLiteral("select * from ") + sprKind(level).table());
    q.open();
}

void SprTab::locate(int level, int id)
{
    Query& q = list(level);
    if (q.isOpen())
        q.locate(sprKind(level).keyField(), id);
}

// ---------------------------------------------------------------- add, edit, delete

std::optional<QVector<int>> SprTab::currentKeys(int depth)
{
    QVector<int> keys;
    for (int level = 0; level < depth; ++level) {
        const Query& q = list(level);
        // Three cases count as "no entry": a closed list, an empty one, or one without a current
        // row.
        if (!q.isOpen() || q.recordCount() == 0 || q.currentRow() < 0) {
            // Before anything is asked or written: a command never runs on a missing key.
            m_context.windowSystem.information(sprKind(level).selectEntry);
            return std::nullopt;
        }
        // Keys are gathered from the top, so keys[i] is the current key of level i.
        keys.append(data().GetFieldValue(q, sprKind(level).keyField()).toInt());
    }
    return keys;
}

void SprTab::showChain(const QVector<int>& keys)
{
    // RefreshSprLists narrows the cities to the first province. The stored province is located
    // afterwards, so the cities are narrowed again to keys[1].
    RefreshSprLists(keys.isEmpty() ? 0 : keys[0]);
    if (keys.isEmpty())
        return;
    locate(0, keys[0]);
    if (keys.size() > 1) {
        locate(1, keys[1]);
        NarrowGorodList(keys[1]);
    }
    if (keys.size() > 2)
        locate(2, keys[2]);
}

void SprTab::addEntry(int level)
{
    const SprKind& kind = sprKind(level);
    // The parents: for a province its country, for a city its country and province.
    std::optional<QVector<int>> keys = currentKeys(level);
    if (!keys)
        return;
    TfrmNewValue& dialog = *m_context.frmNewValue;
    dialog.fldValue->clear();
    if (m_context.windowSystem.execDialog(dialog) != kModalOk)
        return;
    // For a country, keys is empty and parentId is 0. Insert binds no parent for a kind without a
    // parent link.
    const int parentId = keys->isEmpty() ? 0 : keys->last();
    // Appending the new key makes it current at its level. For example, a city added under country
    // 3 and province 7 gives keys {3, 7, newId}.
    keys->append(SprWriter(data()).Insert(kind, dialog.fldValue->text(), parentId));
    showChain(*keys);
    refillPlaceLists(m_context.frmMainRus->operations(), kind.kind);
}

void SprTab::editEntry(int level)
{
    const SprKind& kind = sprKind(level);
    // The depth includes the entry's own level, so keys->last() is the entry being edited.
    std::optional<QVector<int>> keys = currentKeys(level + 1);
    if (!keys)
        return;
    TfrmNewValue& dialog = *m_context.frmNewValue;
    // The dialog opens with the current entry's name.
    dialog.fldValue->setText(data().GetFieldValue(list(level), kind.nameField()).toString());
    if (m_context.windowSystem.execDialog(dialog) != kModalOk)
        return;
    SprWriter(data()).Update(kind, keys->last(), dialog.fldValue->text());
    showChain(*keys);
    refillPlaceLists(m_context.frmMainRus->operations(), kind.kind);
}

void SprTab::deleteEntry(int level)
{
    const SprKind& kind = sprKind(level);
    std::optional<QVector<int>> keys = currentKeys(level + 1);
    if (!keys)
        return;
    if (m_context.windowSystem.messageBox(kind.deleteQuestion, QStringLiteral("Подтверждение удаления.."),
                                          WindowSystem::Buttons::YesNo) != WindowSystem::Answer::Yes)
        return;
    SprWriter(data()).Delete(kind, keys->last());
    // Dropping the deleted key makes its parent current. Deleting a country leaves keys empty, and
    // all three lists reopen unnarrowed.
    keys->removeLast();
    showChain(*keys);
    // Only the deleted entry's dictionary: a country's provinces and cities go without a refill of theirs.
    refillPlaceLists(m_context.frmMainRus->operations(), kind.kind);
}
