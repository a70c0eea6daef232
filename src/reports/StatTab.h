#pragma once

#include "AppContext.h"
#include "FrameOperations.h"
#include "HtmlReports.h"

#include <QWidget>

class CountChart;
class GridView;
class QGroupBox;

// The "Статистика" tab (TabSheet3): stamps counted per province on the left
// and per brickworks owner on the right, from the data module's two fixed
// queries, which the frame opens and closes on tab changes. Nothing here
// changes data. The tab also holds the two HTML reports of the "Отчеты" menu,
// the other half of the reports.
class StatTab : public QWidget {
    Q_OBJECT
public:
    // Design geometry of the two boxes.
    static constexpr int kLeftBoxWidth = 513;
    static constexpr int kRightBoxLeft = 512;
    static constexpr int kRightBoxWidth = 497;

    explicit StatTab(AppContext& context, QWidget* parent = nullptr);

    void plugInto(FrameOperations& operations);

    // Both boxes keep their left edges and follow the tab's height; the right
    // box also follows the tab's width.
    void layoutGroupBoxes();

    GridView* provinceView() const { return cxGridDBTableView2; }
    GridView* ownerView() const { return cxGridDBTableView3; }
    // Below each table, a chart of its counts; null until the data module exists.
    CountChart* provinceChart() const { return m_provinceChart; }
    CountChart* ownerChart() const { return m_ownerChart; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    GridView* makeGrid(QGroupBox* box, const char* gridName, const char* viewName);
    void BindDataSources();
    // A cell click in either view is the stamp list's cell click.
    void cellClick();

    AppContext& m_context;
    QGroupBox* GroupBox3 = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    GridView* cxGridDBTableView2 = nullptr;
    GridView* cxGridDBTableView3 = nullptr;
    CountChart* m_provinceChart = nullptr;
    CountChart* m_ownerChart = nullptr;
    HtmlReports m_reports;
};
