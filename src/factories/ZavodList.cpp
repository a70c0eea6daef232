/*
 * Builds the "Заводы" group box: a fixed tool bar with three text buttons over a GridView inside
 * the cxGrid2 holder, with four columns read from the fields tStrana, tGubernia, tGorod and
 * tOwner. The tab binds the view to a data source with bindTo and refills the dataset with reopen,
 * whose statement supplies exactly those four field names, so a column's field name and the
 * statement's aliases must change together.
 */
#include "ZavodList.h"

#include "GridView.h"
#include "Query.h"
#include "ToolButtons.h"

#include <QItemSelectionModel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

ZavodList::ZavodList(QWidget* parent) : QGroupBox(QStringLiteral("Заводы"), parent)
{
    setObjectName(QStringLiteral("GroupBox5"));

    ToolBar2 = new QToolBar(this);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setMovable(false);
    ToolBar2->setFloatable(false);
    btnZavodAddZavod = addTextToolButton(ToolBar2, "btnZavodAddZavod", QStringLiteral("Доб.завод"));
    btnZavodDelZavod = addTextToolButton(ToolBar2, "btnZavodDelZavod", QStringLiteral("Удалить завод"));
    btnZavodEditZavod = addTextToolButton(ToolBar2, "btnZavodEditZavod", QStringLiteral("Изменить завод"));

    cxGrid2 = new QWidget(this);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGridDBTableView1 = new GridView(cxGrid2);
    cxGridDBTableView1->setObjectName(QStringLiteral("cxGridDBTableView1"));
    cxGridDBTableView1->addColumn(QStringLiteral("cxGrid2DBZavodCol1"), QStringLiteral("Страна"),
                                  QStringLiteral("tStrana"), 86);
    cxGridDBTableView1->addColumn(QStringLiteral("cxGrid2DBZavodCol2"), QStringLiteral("Губерния"),
                                  QStringLiteral("tGubernia"), 105);
    cxGridDBTableView1->addColumn(QStringLiteral("cxGrid2DBZavodCol3"), QStringLiteral("Город/Уезд"),
                                  QStringLiteral("tGorod"), 91);
    cxGridDBTableView1->addColumn(QStringLiteral("cxGrid2DBZavodCol4"), QStringLiteral("Владелец завода"),
                                  QStringLiteral("tOwner"), 67);
    cxGridDBTableView1->setKeepFocusedRowMarked(true);

    auto* gridLayout = new QVBoxLayout(cxGrid2);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->addWidget(cxGridDBTableView1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    layout->addWidget(ToolBar2);
    // Stretch factor 1: the grid takes all the height the tool bar leaves.
    layout->addWidget(cxGrid2, 1);
}

// Left joins keep a factory whose country, province or town link finds no reference row; its place
// names then come back null. tOwner joins last, first and middle name with single spaces, and the
// rows are sorted by country name. The strings carry their own trailing spaces, so adding them one
// after another gives one statement.
QStringList ZavodList::RefreshZavodListSql()
{
    return {
        QStringLiteral("select Zavod.lnkStrana,Zavod.lnkGubernia,Zavod.lnkGorod,Zavod.tAddress,Zavod.tLName,"
                       "Zavod.tFName,Zavod.tMName,Zavod.idZavod,Zavod.mComment,(tLName+' '+tFName+' '+tMName)as "
                       "tOwner, "),
        QStringLiteral("sprStrana.tStrana,sprGorod.tGorod,sprGubernia.tGubernia "),
        QStringLiteral("From ((Zavod left join sprStrana on Zavod.lnkStrana=sprStrana.idStrana) "),
        QStringLiteral("     left join sprGubernia on Zavod.lnkGubernia=sprGubernia.idGubernia) "),
        QStringLiteral("     left join sprGorod on Zavod.lnkGorod=sprGorod.idGorod order by sprStrana.tStrana asc"),
    };
}

void ZavodList::reopen(Query& ADOZavod)
{
    // Closed before the text changes; open runs the new statement and first puts the dataset on
    // its first row, the first country name in sort order.
    ADOZavod.close();
    ADOZavod.clearSql();
    for (const QString& line : RefreshZavodListSql())
        ADOZavod.addSql(line);
    ADOZavod.open();
    ADOZavod.first();
}

void ZavodList::bindTo(DataSource* DSZavod)
{
    cxGridDBTableView1->setDataSource(DSZavod);
}

void ZavodList::setToolButtonsEnabled(bool enabled)
{
    btnZavodAddZavod->setEnabled(enabled);
    btnZavodEditZavod->setEnabled(enabled);
    btnZavodDelZavod->setEnabled(enabled);
}

void ZavodList::resyncFocusedRow()
{
    cxGridDBTableView1->resyncFocusedRow();
}
