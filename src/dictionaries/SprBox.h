#pragma once

#include <QGroupBox>

class GridView;
class QPushButton;
class QToolBar;
class QToolButton;
struct SprKind;

// One dictionary's group box on the "Справочники" tab: the tool bar with
// "Добавить", "Удалить", "Изменить", the one-column list of names and, for
// provinces and cities, "Показать все" below it.
class SprBox : public QGroupBox {
    Q_OBJECT
public:
    explicit SprBox(const SprKind& kind, QWidget* parent = nullptr);

    GridView* view() const { return m_view; }
    QToolButton* addButton() const { return m_add; }
    QToolButton* deleteButton() const { return m_delete; }
    QToolButton* editButton() const { return m_edit; }
    // nullptr for countries.
    QPushButton* showAllButton() const { return m_showAll; }

private:
    QToolBar* m_toolBar = nullptr;
    QToolButton* m_add = nullptr;
    QToolButton* m_delete = nullptr;
    QToolButton* m_edit = nullptr;
    QWidget* m_grid = nullptr;
    GridView* m_view = nullptr;
    QPushButton* m_showAll = nullptr;
};
