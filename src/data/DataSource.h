#pragma once

#include <QObject>

class Query;

// Binds one query to the grid views that show it.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(Query& dataSet, QObject* parent = nullptr) : QObject(parent), m_dataSet(dataSet) {}
    Query& dataSet() const { return m_dataSet; }

private:
    Query& m_dataSet;
};
