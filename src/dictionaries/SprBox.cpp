/*
 * Builds one dictionary's group box from an SprKind description: a tool bar, a single-column grid
 * and, when the kind names one, a show-all button. Every widget's object name comes from the kind,
 * so code elsewhere can look the widgets up by name, as the settings code does for grid columns.
 * The box only builds widgets and connects no actions.
 */
#include "SprBox.h"

#include "GridView.h"
#include "SprKinds.h"
#include "ToolButtons.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

SprBox::SprBox(const SprKind& kind, QWidget* parent) : QGroupBox(kind.caption, parent)
{
    setObjectName(QString::fromLatin1(kind.groupBox));

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QString::fromLatin1(kind.toolBar));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_add = addTextToolButton(m_toolBar, kind.addButton, QStringLiteral("Добавить"));
    m_delete = addTextToolButton(m_toolBar, kind.deleteButton, QStringLiteral("Удалить"));
    m_edit = addTextToolButton(m_toolBar, kind.editButton, QStringLiteral("Изменить"));

    // The grid is a plain container that holds the view with no margins, so the view fills it.
    m_grid = new QWidget(this);
    m_grid->setObjectName(QString::fromLatin1(kind.grid));
    m_view = new GridView(m_grid);
    m_view->setObjectName(QString::fromLatin1(kind.view));
    m_view->addColumn(QString::fromLatin1(kind.column), kind.columnCaption, kind.nameField(), kind.columnWidth);
    // The current entry stays marked while the user works in the next list or the tool bar.
    m_view->setKeepFocusedRowMarked(true);
    auto* gridLayout = new QVBoxLayout(m_grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->addWidget(m_view);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_grid, 1);
    // A null button name means no button, and showAllButton() then returns nullptr.
    if (kind.showAllButton) {
        m_showAll = new QPushButton(QStringLiteral("Показать все"), this);
        m_showAll->setObjectName(QString::fromLatin1(kind.showAllButton));
        m_showAll->setAutoDefault(false);
        auto* row = new QHBoxLayout;
        row->addWidget(m_showAll);
        row->addStretch(1);
        layout->addLayout(row);
    }
}
