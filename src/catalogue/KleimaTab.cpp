#include "KleimaTab.h"

#include "ChoiceList.h"
#include "ChoiceListFill.h"
#include "DataModule.h"
#include "ErrorReporter.h"
#include "GridView.h"
#include "LinkLabel.h"
#include "ProjectLinks.h"
#include "dictionaries/SprLookup.h"

#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kFilterTop = 4;
constexpr int kFilterHeight = 86;
constexpr int kFirstRowTop = 24;
constexpr int kSecondRowTop = 54;
constexpr int kRowHeight = 22;
// Room for a caption that wraps to two lines ("Владелец завода"), centred on its list.
constexpr int kLabelHeight = 30;
constexpr int kLabelRaise = (kLabelHeight - kRowHeight) / 2;
constexpr int kPanel8Width = 330;
constexpr int kPanel8Height = 22;
constexpr int kListBottomMargin = 4;

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setWordWrap(true);
    return label;
}

// Editable, and Enter inserts nothing: the lists hold only what the catalogue has.
ChoiceList* makeFilterList(QWidget* parent, const char* name)
{
    auto* list = new ChoiceList(parent);
    list->setObjectName(QString::fromLatin1(name));
    return list;
}

} // namespace

KleimaTab::KleimaTab(AppContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("TabSheet1"));
    createFilterBox();
    createStampList();
    createWebSiteLink();
}

void KleimaTab::plugInto(FrameOperations& operations)
{
    // Other tabs bind their grids in the same operation: keep theirs.
    operations.BindDataSources = [this, previous = operations.BindDataSources] {
        runOperation(previous);
        BindDataSources();
    };
    operations.FillFilterPlaceCombos = [this] { FillFilterPlaceCombos(); };
    operations.FillOwnerCombo = [this] { FillOwnerCombo(); };
    operations.FillFilterPlaceCombo = [this](const QString& kind) { FillFilterPlaceCombo(kind); };
    operations.RefreshKleimaList = [this] { RefreshKleimaList(); };
}

TMyData& KleimaTab::data() const
{
    return *m_context.MyData;
}

void KleimaTab::BindDataSources()
{
    cxGrid1DBTableView1->setDataSource(&data().DSKleima);
}

void KleimaTab::FillFilterPlaceCombos()
{
    ChoiceListFill fill(data());
    fill.FillStranaCombo(cbFilterStrana, true);
    fill.FillGuberniaCombo(cbFilterGubernia, true);
    fill.FillGorodCombo(cbFilterGorod, true);
}

void KleimaTab::FillOwnerCombo()
{
    ChoiceListFill(data()).FillOwnerCombo(cbFilterOwner);
}

void KleimaTab::FillFilterPlaceCombo(const QString& kind)
{
    if (ChoiceList* list = filterListOf(kind))
        ChoiceListFill(data()).FillPlaceCombo(kind, list, true);
}

ChoiceList* KleimaTab::filterListOf(const QString& kind) const
{
    if (kind == QLatin1String("Strana"))
        return cbFilterStrana;
    if (kind == QLatin1String("Gubernia"))
        return cbFilterGubernia;
    if (kind == QLatin1String("Gorod"))
        return cbFilterGorod;
    return nullptr;
}

StampListSql::Filters KleimaTab::currentFilters() const
{
    const auto choice = [](const ChoiceList* list) { return FilterChoice{list->currentIndex(), list->text()}; };
    return {choice(cbFilterStrana), choice(cbFilterGubernia), choice(cbFilterGorod), choice(cbFilterOwner)};
}

void KleimaTab::BuildKleimaListSql(Query& query)
{
    SprLookup lookup(data());
    const StampListSql builder(
        [&lookup](const QString& kind, const QString& name) { return lookup.GetSprId(kind, name); });
    builder.appendTo(query, data(), currentFilters());
}

void KleimaTab::RefreshKleimaList()
{
    Query& list = data().ADOKleima;
    list.close();
    list.clearSql();
    BuildKleimaListSql(list);
    list.open();
    list.first();
    ShowKleimoDetails();
}

void KleimaTab::ShowKleimoDetails()
{
    // The details panel fills itself from the list's current row here.
}

void KleimaTab::cbFilterStranaExit()
{
    RefreshKleimaList();
}

void KleimaTab::cbFilterGuberniaExit()
{
    RefreshKleimaList();
}

void KleimaTab::cbFilterGorodExit()
{
    RefreshKleimaList();
}

void KleimaTab::cbFilterOwnerExit()
{
    RefreshKleimaList();
}

void KleimaTab::connectFilterList(ChoiceList* list, void (KleimaTab::*handler)())
{
    for (auto signal : {&ChoiceList::userChanged, &ChoiceList::closeUp, &ChoiceList::exited})
        connect(list, signal, this, guarded([this, handler] { (this->*handler)(); }));
}

void KleimaTab::createFilterBox()
{
    grpFilter = new QGroupBox(QStringLiteral("Фильтр"), this);
    grpFilter->setObjectName(QStringLiteral("grpFilter"));
    // Labels first, so that a long caption never hides the list beside it.
    lblFilterStrana = makeLabel(grpFilter, "lblFilterStrana", QStringLiteral("Страна"));
    lblFilterGubernia = makeLabel(grpFilter, "lblFilterGubernia", QStringLiteral("Губерния"));
    lblFilterGorod = makeLabel(grpFilter, "lblFilterGorod", QStringLiteral("Город/уезд"));
    lblFilterOwner = makeLabel(grpFilter, "lblFilterOwner", QStringLiteral("Владелец завода"));
    cbFilterStrana = makeFilterList(grpFilter, "cbFilterStrana");
    cbFilterGubernia = makeFilterList(grpFilter, "cbFilterGubernia");
    cbFilterGorod = makeFilterList(grpFilter, "cbFilterGorod");
    cbFilterOwner = makeFilterList(grpFilter, "cbFilterOwner");
    lblFilterStrana->setBuddy(cbFilterStrana);
    lblFilterGubernia->setBuddy(cbFilterGubernia);
    lblFilterGorod->setBuddy(cbFilterGorod);
    lblFilterOwner->setBuddy(cbFilterOwner);
    grpFilter->installEventFilter(this);
    connectFilterList(cbFilterStrana, &KleimaTab::cbFilterStranaExit);
    connectFilterList(cbFilterGubernia, &KleimaTab::cbFilterGuberniaExit);
    connectFilterList(cbFilterGorod, &KleimaTab::cbFilterGorodExit);
    connectFilterList(cbFilterOwner, &KleimaTab::cbFilterOwnerExit);
}

void KleimaTab::createStampList()
{
    grpKleimaList = new QGroupBox(QStringLiteral("Список клейм"), this);
    grpKleimaList->setObjectName(QStringLiteral("grpKleimaList"));
    auto* box = new QVBoxLayout(grpKleimaList);
    box->setContentsMargins(4, 4, 4, 4);
    box->setSpacing(4);
    auto* buttons = new QWidget(grpKleimaList);
    buttons->setObjectName(QStringLiteral("kleimaListButtons"));
    buttons->setFixedHeight(kListButtonsHeight);
    kleimaListButtons = new QHBoxLayout(buttons);
    kleimaListButtons->setContentsMargins(0, 0, 0, 0);
    kleimaListButtons->addStretch();
    box->addWidget(buttons);

    cxGrid1DBTableView1 = new GridView(grpKleimaList);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->addColumn(QStringLiteral("cxGrid1DBKleimaCol1"), QStringLiteral("Наименование клейма"),
                                   QStringLiteral("tText"), 329);
    cxGrid1DBTableView1->addColumn(QStringLiteral("cxGrid1DBKleimaCol2"), QStringLiteral("Владелец завода"),
                                   QStringLiteral("tLName"), 114);
    cxGrid1DBTableView1->addColumn(QStringLiteral("cxGrid1DBKleimaCol3"), QStringLiteral("В коллекции"),
                                   QStringLiteral("tInCol"), 115, true);
    cxGrid1DBTableView1->addColumn(QStringLiteral("cxGrid1DBKleimaCol4"), QStringLiteral("Дубликаты"),
                                   QStringLiteral("tDubl"), 102, true);
    box->addWidget(cxGrid1DBTableView1, 1);
}

void KleimaTab::createWebSiteLink()
{
    Panel8 = new QFrame(this);
    Panel8->setObjectName(QStringLiteral("Panel8"));
    Panel8->setFrameShape(QFrame::NoFrame);
    applyLinkLook(Panel8);
    Label4 = new LinkLabel(webSiteHost(), Panel8);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setAlignment(Qt::AlignCenter);
    Label4->setGeometry(0, 0, kPanel8Width, kPanel8Height);
    Panel8->resize(kPanel8Width, kPanel8Height);
    connect(Label4, &LinkLabel::clicked, this, &KleimaTab::Label4Clicked);
}

void KleimaTab::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // grpFilter and the list stretch with the tab, leaving the details panel its width at the right;
    // Panel8 is anchored to the top right corner.
    const int leftWidth = qMax(0, width() - kDetailsWidth);
    grpFilter->setGeometry(0, kFilterTop, leftWidth, kFilterHeight);
    grpKleimaList->setGeometry(0, kListTop, leftWidth, qMax(0, height() - kListTop - kListBottomMargin));
    Panel8->move(width() - kPanel8Width - 6, 4);
}

bool KleimaTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grpFilter && event->type() == QEvent::Resize)
        layoutFilterBox();
    return QWidget::eventFilter(watched, event);
}

void KleimaTab::layoutFilterBox()
{
    const int w = grpFilter->width();
    const int h = w / 2;
    const int leftListWidth = h - 96;
    const int rightLabelLeft = h - 8;
    const int rightListLeft = h + 88;
    const int rightListWidth = w - h - 96;

    lblFilterStrana->setGeometry(8, kFirstRowTop - kLabelRaise, 72, kLabelHeight);
    lblFilterGorod->setGeometry(8, kSecondRowTop - kLabelRaise, 72, kLabelHeight);
    cbFilterStrana->setGeometry(80, kFirstRowTop, leftListWidth, kRowHeight);
    cbFilterGorod->setGeometry(80, kSecondRowTop, leftListWidth, kRowHeight);
    lblFilterGubernia->setGeometry(rightLabelLeft, kFirstRowTop - kLabelRaise, 94, kLabelHeight);
    lblFilterOwner->setGeometry(rightLabelLeft, kSecondRowTop - kLabelRaise, 94, kLabelHeight);
    cbFilterGubernia->setGeometry(rightListLeft, kFirstRowTop, rightListWidth, kRowHeight);
    cbFilterOwner->setGeometry(rightListLeft, kSecondRowTop, rightListWidth, kRowHeight);
}
