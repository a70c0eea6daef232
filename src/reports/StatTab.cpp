#include "StatTab.h"

#include "CountChart.h"
#include "DataModule.h"
#include "ErrorReporter.h"
#include "GridView.h"
#include "MainWindow.h"

#include <QGroupBox>
#include <QVBoxLayout>

StatTab::StatTab(AppContext& context, QWidget* parent) : QWidget(parent), m_context(context), m_reports(context)
{
    setObjectName(QStringLiteral("TabSheet3"));

    GroupBox3 = new QGroupBox(QStringLiteral("Статистика по губернии"), this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    cxGridDBTableView2 = makeGrid(GroupBox3, "cxGrid3", "cxGridDBTableView2");
    cxGridDBTableView2->addColumn(QStringLiteral("cxGrid3DBStatCol1"), QStringLiteral("Наименование губернии"),
                                  QStringLiteral("tGubernia"), 329);
    cxGridDBTableView2->addColumn(QStringLiteral("cxGrid3DBStatCol2"), QStringLiteral("Количество клейм"),
                                  QStringLiteral("tCnt"), 164);

    GroupBox4 = new QGroupBox(QStringLiteral("Статистика по заводу"), this);
    GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
    cxGridDBTableView3 = makeGrid(GroupBox4, "cxGrid4", "cxGridDBTableView3");
    cxGridDBTableView3->addColumn(QStringLiteral("cxGrid4DBStatCol1"), QStringLiteral("Наименование завода"),
                                  QStringLiteral("tZavod"), 361);
    cxGridDBTableView3->addColumn(QStringLiteral("cxGrid4DBStatCol2"), QStringLiteral("Количество клейм"),
                                  QStringLiteral("tCnt"), 115);

    for (GridView* view : {cxGridDBTableView2, cxGridDBTableView3})
        connect(view, &GridView::cellClick, this, guarded([this] { cellClick(); }));
    layoutGroupBoxes();
}

GridView* StatTab::makeGrid(QGroupBox* box, const char* gridName, const char* viewName)
{
    auto* grid = new QWidget(box);
    grid->setObjectName(QString::fromLatin1(gridName));
    auto* view = new GridView(grid);
    view->setObjectName(QString::fromLatin1(viewName));
    view->setHeaderSorting(true);
    auto* gridLayout = new QVBoxLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->addWidget(view);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(4, 4, 4, 4);
    boxLayout->addWidget(grid);
    return view;
}

void StatTab::plugInto(FrameOperations& operations)
{
    // Other tabs bind their grids in the same operation: keep theirs.
    operations.BindDataSources = [this, previous = operations.BindDataSources] {
        runOperation(previous);
        BindDataSources();
    };
    m_reports.plugInto(operations);
}

void StatTab::BindDataSources()
{
    TMyData& data = *m_context.MyData;
    cxGridDBTableView2->setDataSource(&data.DSStat1);
    cxGridDBTableView3->setDataSource(&data.DSStat2);
    // The charts read the same queries, so they open and close with the tables.
    delete m_provinceChart;
    delete m_ownerChart;
    m_provinceChart = new CountChart(data.ADOQueryStat1, QStringLiteral("tGubernia"), QStringLiteral("tCnt"),
                                     QStringLiteral("Статистика по губернии.png"), m_context.windowSystem, GroupBox3);
    m_ownerChart = new CountChart(data.ADOQueryStat2, QStringLiteral("tZavod"), QStringLiteral("tCnt"),
                                  QStringLiteral("Статистика по заводу.png"), m_context.windowSystem, GroupBox4);
    m_provinceChart->setObjectName(QStringLiteral("chartStat1"));
    m_ownerChart->setObjectName(QStringLiteral("chartStat2"));
    for (auto [box, chart] : {std::pair{GroupBox3, m_provinceChart}, std::pair{GroupBox4, m_ownerChart}}) {
        auto* layout = static_cast<QVBoxLayout*>(box->layout());
        layout->setStretch(0, 3);
        layout->addWidget(chart, 2);
    }
}

void StatTab::cellClick()
{
    runOperation(m_context.frmMainRus->operations().cxGrid1DBTableView1CellClick);
}

void StatTab::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutGroupBoxes();
}

void StatTab::layoutGroupBoxes()
{
    const int h = height();
    // The left box keeps its design width: were it to widen with the tab it would slide under
    // the right box, which keeps its left edge, and hide its own scroll bar there.
    GroupBox3->setGeometry(0, 0, kLeftBoxWidth, h);
    // The tab is as wide as the window: at the window's design width the right box has its design
    // width, and it keeps that distance from the tab's right edge as the window grows.
    const int rightGap = TfrmMainRus::kMinWidth - (kRightBoxLeft + kRightBoxWidth);
    GroupBox4->setGeometry(kRightBoxLeft, 0, qMax(kRightBoxWidth, width() - rightGap - kRightBoxLeft), h);
}
