#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QVector>

#include "Query.h"

// A read-only view of a query's snapshot: one model column per grid column,
// bound to a field by name. Rows are read on demand, never copied.
class QueryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString caption;
        QString field;
        bool checkBox = false;
    };

    explicit QueryTableModel(Query& query, QObject* parent = nullptr);

    void setColumns(const QVector<Column>& columns);
    const QVector<Column>& columns() const { return m_columns; }
    Query* query() const { return m_query; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Sorts the query's snapshot by a column (-1: leave the order as it is). The
    // choice is remembered: each new snapshot is sorted the same way and starts
    // on its first row.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The text a cell shows for a field value.
    static QString displayText(const QVariant& value);

private:
    void refresh();
    void opened();
    void sortQuery();
    void resolveFields();

    QPointer<Query> m_query;
    QVector<Column> m_columns;
    QVector<int> m_fieldIndex; // query field per column, -1 when absent or never shown
    int m_rows = 0;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
