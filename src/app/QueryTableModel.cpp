/*
 * Shows an open Query as a read-only grid: each Column names a query field by name, and
 * resolveFields maps columns to field indexes, leaving binary fields out. The model resets itself
 * when the query opens, closes or is reordered. It keeps the header's sort column and order and
 * applies them again each time the query reopens. Values are formatted here (yes/no, dates,
 * doubles). Check-box columns answer only the check-state role.
 */
#include "QueryTableModel.h"

#include "Query.h"

#include <QDateTime>

QueryTableModel::QueryTableModel(Query& query, QObject* parent) : QAbstractTableModel(parent), m_query(&query)
{
    connect(&query, &Query::opened, this, &QueryTableModel::opened);
    connect(&query, &Query::reordered, this, &QueryTableModel::refresh);
    connect(&query, &Query::closed, this, &QueryTableModel::refresh);
    // A query that is already open when the model is built shows its rows at once, without waiting
    // for opened.
    m_rows = query.isOpen() ? query.recordCount() : 0;
    resolveFields();
}

void QueryTableModel::setColumns(const QVector<Column>& columns)
{
    beginResetModel();
    m_columns = columns;
    resolveFields();
    endResetModel();
}

void QueryTableModel::refresh()
{
    beginResetModel();
    m_rows = m_query && m_query->isOpen() ? m_query->recordCount() : 0;
    resolveFields();
    endResetModel();
}

void QueryTableModel::opened()
{
    refresh();
    // A reopened query comes back unsorted, so the grid's last sort is applied again, and the
    // current record goes back to the first row.
    if (m_sortColumn < 0)
        return;
    sortQuery();
    m_query->first();
}

void QueryTableModel::sort(int column, Qt::SortOrder order)
{
    // A column outside the grid, such as -1 from a cleared header indicator, turns sorting off.
    m_sortColumn = column >= 0 && column < m_columns.size() ? column : -1;
    m_sortOrder = order;
    sortQuery();
}

void QueryTableModel::sortQuery()
{
    if (m_sortColumn < 0 || !m_query || !m_query->isOpen())
        return;
    // A column with no usable field (missing from the query, or binary) leaves the query's order
    // as it is.
    const int field = m_fieldIndex.value(m_sortColumn, -1);
    if (field >= 0)
        m_query->sortRows(field, m_sortOrder == Qt::DescendingOrder);
}

void QueryTableModel::resolveFields()
{
    // Every column starts unmapped, so a closed query gives an all -1 map and empty cells.
    m_fieldIndex.fill(-1, m_columns.size());
    if (!m_query || !m_query->isOpen())
        return;
    for (int c = 0; c < m_columns.size(); ++c) {
        const int field = m_query->fieldIndex(m_columns[c].field);
        // A photograph is read only when asked for; a grid never asks.
        if (field >= 0 && m_query->fieldKind(field) != Query::FieldKind::Binary)
            m_fieldIndex[c] = field;
    }
}

int QueryTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: the root has m_rows rows and no item has children.
    return parent.isValid() ? 0 : m_rows;
}

int QueryTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QString QueryTableModel::displayText(const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("Да") : QStringLiteral("Нет");
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::Double:
        // 15 significant digits: 0.1 shows as "0.1", not as the 17 digits of its full binary
        // value, and 2.5 shows without trailing zeros.
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}

QVariant QueryTableModel::data(const QModelIndex& index, int role) const
{
    // m_rows is fixed at the last reset, so rows asked for beyond it get nothing, even if the
    // query has grown since.
    if (!index.isValid() || index.row() >= m_rows || index.column() >= m_columns.size())
        return {};
    const int field = m_fieldIndex[index.column()];
    if (field < 0 || !m_query || !m_query->isOpen())
        return {};
    const Column& column = m_columns[index.column()];
    // A check-box column shows no text, only Checked or Unchecked from the value read as bool.
    if (column.checkBox) {
        if (role != Qt::CheckStateRole)
            return {};
        const QVariant value = m_query->valueAt(index.row(), field);
        return value.toBool() ? Qt::Checked : Qt::Unchecked;
    }
    if (role == Qt::DisplayRole)
        return displayText(m_query->valueAt(index.row(), field));
    return {};
}

QVariant QueryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns[section].caption;
    // A first click on a header sorts up.
    if (orientation == Qt::Horizontal && role == Qt::InitialSortOrderRole)
        return Qt::AscendingOrder;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags QueryTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Read-only, check boxes included: no ItemIsUserCheckable, no ItemIsEditable.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
