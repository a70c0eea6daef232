#pragma once

#include "DataSource.h"

#include <QPointer>
#include <QTableView>
#include <QVector>

class DataSource;
class QueryTableModel;

// One column of a grid view: a caption bound to a field of the dataset.
class GridColumn : public QObject {
    Q_OBJECT
public:
    GridColumn(const QString& name, const QString& caption, const QString& field, bool checkBox, QObject* parent);
    QString caption() const { return m_caption; }
    QString field() const { return m_field; }
    bool isCheckBox() const { return m_checkBox; }
    int width() const;
    void setWidth(int width);
    int index() const { return m_index; }

private:
    friend class GridView;
    QString m_caption;
    QString m_field;
    bool m_checkBox;
    int m_index = -1;
    int m_pendingWidth = 0;
    class GridView* m_view = nullptr;
};

// A read-only table bound to one dataset through its data source. The view's
// focused row and the dataset's current row are one row, moved by either side.
// Events, in the order the program relies on: a mouse click that moves the
// focus raises focusedRecordChanged first and cellClick after it, also when
// the first handler ran a modal box that swallowed the mouse release.
class GridView : public QTableView {
    Q_OBJECT
public:
    explicit GridView(QWidget* parent = nullptr);
    ~GridView() override;

    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return m_source; }

    // objectName of the column is name (the system's column names).
    GridColumn* addColumn(const QString& name, const QString& caption, const QString& field, int width,
                          bool checkBox = false);
    const QVector<GridColumn*>& columns() const { return m_columns; }
    GridColumn* column(const QString& name) const;

    // A click on a column header sorts the rows by that column, a second click
    // the other way round; without it the rows keep the dataset's order.
    void setHeaderSorting(bool on);

    // Keep the focused row marked while the view has no keyboard focus.
    void setKeepFocusedRowMarked(bool keep);

    int focusedRow() const; // the dataset's current row, -1 when none

    // Marks the dataset's current row again when a handler moved the dataset while
    // the view was busy with the gesture that called it.
    void resyncFocusedRow();

signals:
    void cellClick();
    void dblClick();
    void focusedRecordChanged(int previousRow, int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class GridColumn;
    void syncFromDataSet(int row);
    void emitPendingClick();
    void rebuildModelColumns();
    void applyColumnWidths();
    void afterModelReset();
    void raiseFocusedRecordChanged(int previousRow, int row);

    QPointer<DataSource> m_source;
    QueryTableModel* m_model = nullptr;
    QVector<GridColumn*> m_columns;
    bool m_syncing = false;
    bool m_clickPending = false;
    bool m_releaseSwallowed = false;
    bool m_inMousePress = false;     // inside the left press on a cell
    bool m_watchingRelease = false;  // inside focusedRecordChanged raised by that press
    bool m_modalSeen = false;        // a modal window blocked ours meanwhile
    bool m_clickRaisedForPress = false; // the release of this press no longer raises cellClick
    bool m_applyingWidths = false;
    bool m_awaitingRelease = false;  // a box closed while the button was still held
    unsigned m_pressSerial = 0;
};
