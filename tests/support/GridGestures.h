#pragma once

#include "GridView.h"

#include <QAbstractItemModel>
#include <QTest>

// Mouse gestures on a grid's rows, as the window system delivers them.
namespace GridGestures {

inline QPoint rowCentre(GridView* grid, int row)
{
    return grid->visualRect(grid->model()->index(row, 0)).center();
}

inline void clickRow(GridView* grid, int row)
{
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rowCentre(grid, row));
}

// A press and release, then the second press arriving as a double click, and its release.
inline void doubleClickAt(GridView* grid, const QPoint& pos)
{
    QWidget* viewport = grid->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, pos);
}

inline void doubleClickRow(GridView* grid, int row)
{
    doubleClickAt(grid, rowCentre(grid, row));
}

// Into the middle of the grid: on an empty one there is no row under the mouse.
inline void doubleClickMiddle(GridView* grid)
{
    doubleClickAt(grid, grid->viewport()->rect().center());
}

} // namespace GridGestures
