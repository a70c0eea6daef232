#include "GridView.h"

#include "DataSource.h"
#include "Query.h"
#include "QueryTableModel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScopeGuard>

GridColumn::GridColumn(const QString& name, const QString& caption, const QString& field, bool checkBox,
                       QObject* parent)
    : QObject(parent), m_caption(caption), m_field(field), m_checkBox(checkBox)
{
    setObjectName(name);
}

int GridColumn::width() const
{
    if (m_view && m_view->model() && m_index >= 0 && m_index < m_view->model()->columnCount())
        return m_view->columnWidth(m_index);
    return m_pendingWidth;
}

void GridColumn::setWidth(int width)
{
    m_pendingWidth = width;
    if (m_view && m_view->model() && m_index >= 0 && m_index < m_view->model()->columnCount()) {
        m_view->m_applyingWidths = true;
        m_view->setColumnWidth(m_index, width);
        m_view->m_applyingWidths = false;
    }
}

GridView::GridView(QWidget* parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setDragEnabled(false);
    setWordWrap(false);
    setSortingEnabled(false);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(false);
    // A caption wider than its column shows its beginning, not its clipped middle.
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Widths dragged by the user are remembered, so a reopened list keeps them.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int newSize) {
        if (!m_applyingWidths && section >= 0 && section < m_columns.size())
            m_columns[section]->m_pendingWidth = newSize;
    });
}

GridView::~GridView()
{
    qApp->removeEventFilter(this);
}

void GridView::setDataSource(DataSource* source)
{
    if (m_model) {
        setModel(nullptr);
        delete m_model;
        m_model = nullptr;
    }
    if (m_source)
        disconnect(&m_source->dataSet(), nullptr, this, nullptr);
    m_source = source;
    if (!source)
        return;

    Query& query = source->dataSet();
    m_model = new QueryTableModel(query, this);
    rebuildModelColumns();
    setModel(m_model);
    // Connected after setModel, so the header has reset its sections before widths are applied again.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_applyingWidths = true; });
    connect(m_model, &QAbstractItemModel::modelReset, this, &GridView::afterModelReset);
    connect(&query, &Query::currentRowChanged, this, [this](int row) {
        if (!m_syncing)
            syncFromDataSet(row);
    });
    afterModelReset();
}

GridColumn* GridView::addColumn(const QString& name, const QString& caption, const QString& field, int width,
                                bool checkBox)
{
    auto* column = new GridColumn(name, caption, field, checkBox, this);
    column->m_view = this;
    column->m_index = int(m_columns.size());
    column->m_pendingWidth = width;
    m_columns.append(column);
    if (m_model)
        rebuildModelColumns();
    return column;
}

GridColumn* GridView::column(const QString& name) const
{
    for (GridColumn* c : m_columns)
        if (c->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

void GridView::rebuildModelColumns()
{
    QVector<QueryTableModel::Column> columns;
    for (const GridColumn* c : m_columns)
        columns.append({c->caption(), c->field(), c->isCheckBox()});
    m_model->setColumns(columns);
}

void GridView::applyColumnWidths()
{
    m_applyingWidths = true;
    for (const GridColumn* c : m_columns)
        if (c->m_pendingWidth > 0)
            setColumnWidth(c->m_index, c->m_pendingWidth);
    m_applyingWidths = false;
}

void GridView::afterModelReset()
{
    applyColumnWidths();
    syncFromDataSet(focusedRow());
}

int GridView::focusedRow() const
{
    if (!m_source || !m_source->dataSet().isOpen())
        return -1;
    return m_source->dataSet().currentRow();
}

void GridView::resyncFocusedRow()
{
    const int row = focusedRow();
    QItemSelectionModel* selection = selectionModel();
    if (row < 0 || !selection || !m_model || row >= m_model->rowCount())
        return;
    const bool inStep = currentIndex().row() == row && selection->selectedRows().size() == 1 &&
                        selection->isRowSelected(row, {});
    if (!inStep)
        syncFromDataSet(row);
}

void GridView::keyPressEvent(QKeyEvent* event)
{
    QTableView::keyPressEvent(event);
    // A key's move raises focusedRecordChanged before the view marks the row the key reached;
    // a handler that moved the dataset meanwhile (a save reopening the list) must win.
    resyncFocusedRow();
}

void GridView::setHeaderSorting(bool on)
{
    // No column is sorted until the user picks one.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    horizontalHeader()->setSortIndicatorShown(on);
    horizontalHeader()->setSectionsClickable(on);
    setSortingEnabled(on);
}

void GridView::setKeepFocusedRowMarked(bool keep)
{
    QPalette p = palette();
    const QPalette standard = QApplication::palette(this);
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
        p.setColor(QPalette::Inactive, role,
                   keep ? p.color(QPalette::Active, role) : standard.color(QPalette::Inactive, role));
    }
    setPalette(p);
}

void GridView::syncFromDataSet(int row)
{
    if (!m_model || !selectionModel())
        return;
    m_syncing = true;
    const auto done = qScopeGuard([this] { m_syncing = false; });
    if (row < 0 || row >= m_model->rowCount() || m_model->columnCount() == 0) {
        selectionModel()->clear();
        return;
    }
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    const QModelIndex index = m_model->index(row, column);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

void GridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (m_syncing || !m_source || !current.isValid())
        return;
    Query& query = m_source->dataSet();
    if (!query.isOpen())
        return;
    const int previousRow = query.currentRow();
    const int row = current.row();
    if (row == previousRow)
        return;
    {
        m_syncing = true;
        const auto done = qScopeGuard([this] { m_syncing = false; });
        query.setCurrentRow(row);
        // The row shows as focused before the handler runs, even if it opens a box.
        selectionModel()->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    raiseFocusedRecordChanged(previousRow, row);
}

void GridView::raiseFocusedRecordChanged(int previousRow, int row)
{
    if (!m_inMousePress || m_watchingRelease) {
        emit focusedRecordChanged(previousRow, row);
        return;
    }
    // Raised by a mouse press: if the handler runs a modal box, Qt hands the
    // release to that box (or drops it), so watch where releases go meanwhile.
    m_watchingRelease = true;
    m_releaseSwallowed = false;
    m_modalSeen = false;
    qApp->installEventFilter(this);
    const auto done = qScopeGuard([this] {
        qApp->removeEventFilter(this);
        m_watchingRelease = false;
    });
    emit focusedRecordChanged(previousRow, row);
}

bool GridView::eventFilter(QObject* watched, QEvent* event)
{
    if (m_awaitingRelease && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // Qt may not hand this release to the grid any more; if it does not, the click is ours.
        m_awaitingRelease = false;
        qApp->removeEventFilter(this);
        const unsigned press = m_pressSerial;
        QMetaObject::invokeMethod(
            this,
            [this, press] {
                if (press != m_pressSerial || !m_clickPending)
                    return;
                m_clickRaisedForPress = true;
                setState(NoState);
                emitPendingClick();
            },
            Qt::QueuedConnection);
    }
    if (m_watchingRelease) {
        if (event->type() == QEvent::MouseButtonRelease && watched->isWidgetType() && watched != viewport())
            m_releaseSwallowed = true;
        else if (event->type() == QEvent::WindowBlocked && watched == window())
            m_modalSeen = true;
    }
    return QTableView::eventFilter(watched, event);
}

void GridView::mousePressEvent(QMouseEvent* event)
{
    m_clickPending = false;
    m_clickRaisedForPress = false;
    ++m_pressSerial;
    if (m_awaitingRelease) {
        m_awaitingRelease = false;
        qApp->removeEventFilter(this);
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) {
        // Empty area below the rows: focus the grid, keep the focused row, no click.
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QTableView::mousePressEvent(event);
        return;
    }
    m_clickPending = true;
    m_inMousePress = true;
    m_releaseSwallowed = false;
    m_modalSeen = false;
    {
        const auto done = qScopeGuard([this] { m_inMousePress = false; });
        QTableView::mousePressEvent(event);
    }
    const bool buttonStillDown = QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
    if (m_releaseSwallowed || (m_modalSeen && !buttonStillDown)) {
        // The release went elsewhere: the click is ours to raise, once.
        m_clickRaisedForPress = true;
        setState(NoState);
        emitPendingClick();
    } else if (m_modalSeen) {
        // A box came and went while the button is still held: wait for its release.
        m_awaitingRelease = true;
        qApp->installEventFilter(this);
    }
}

void GridView::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    if (m_watchingRelease) {
        // The handler of the press let the loop run: the click follows the handler.
        m_releaseSwallowed = true;
        return;
    }
    if (m_clickRaisedForPress) {
        m_clickRaisedForPress = false;
        m_clickPending = false;
        return;
    }
    emitPendingClick();
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || event->button() != Qt::LeftButton) {
        // An empty list still answers a double click (the tabs explain there is nothing to edit);
        // below the rows of a full one it means nothing, and no cell click follows to clear a skip.
        if (event->button() == Qt::LeftButton && model() && model()->rowCount() == 0)
            emit dblClick();
        event->accept();
        return;
    }
    // The second press of a double click that landed on another row moves the focus first.
    if (index.row() != focusedRow())
        mousePressEvent(event);
    emit dblClick();
    // Its release raises cellClick again; the program swallows that one itself.
    m_clickPending = true;
    m_clickRaisedForPress = false;
}

void GridView::mouseMoveEvent(QMouseEvent* event)
{
    // No drag-selection: the focus moves on a press only.
    if (event->buttons() != Qt::NoButton) {
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

QModelIndex GridView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Whole rows are selected, so Home and End go to the first and last row.
    if (cursorAction == MoveHome || cursorAction == MoveEnd)
        modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(cursorAction, modifiers);
}

void GridView::emitPendingClick()
{
    if (!m_clickPending)
        return;
    m_clickPending = false;
    emit cellClick();
}
