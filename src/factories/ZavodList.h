#pragma once

#include <QGroupBox>

class DataSource;
class GridView;
class Query;
class QToolBar;
class QToolButton;

// The list side of the "Заводы" tab: the group box "Заводы" with its tool bar
// and the factory list view bound to DSZavod.
class ZavodList : public QGroupBox {
    Q_OBJECT
public:
    explicit ZavodList(QWidget* parent = nullptr);

    // The five lines of the list statement, in order.
    static QStringList RefreshZavodListSql();
    // Its number of rows without reading them: one per factory, as every join is on a key.
    static QString RefreshZavodListRowCountSql() { return QStringLiteral("SELECT count(*) FROM Zavod"); }
    // Closes the dataset, puts the list statement in, opens it on its first row.
    static void reopen(Query& ADOZavod);

    void bindTo(DataSource* DSZavod);
    // The three tool bar buttons work only in the view appearance.
    void setToolButtonsEnabled(bool enabled);
    // Makes the view's focused row the dataset's current row again (after the
    // program moved the dataset while the view was handling a mouse press).
    void resyncFocusedRow();

    GridView* view() const { return cxGridDBTableView1; }
    // The grid that holds the view (disabled while the strip adds a stamp).
    QWidget* grid() const { return cxGrid2; }
    QToolButton* addButton() const { return btnZavodAddZavod; }
    QToolButton* deleteButton() const { return btnZavodDelZavod; }
    QToolButton* editButton() const { return btnZavodEditZavod; }

private:
    QToolBar* ToolBar2 = nullptr;
    QToolButton* btnZavodAddZavod = nullptr;
    QToolButton* btnZavodDelZavod = nullptr;
    QToolButton* btnZavodEditZavod = nullptr;
    QWidget* cxGrid2 = nullptr;
    GridView* cxGridDBTableView1 = nullptr;
};
