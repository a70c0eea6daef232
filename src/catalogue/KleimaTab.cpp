#include "KleimaTab.h"

#include "LinkLabel.h"
#include "ProjectLinks.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>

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

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setWordWrap(true);
    return label;
}

// Editable, and Enter inserts nothing: the lists hold only what the catalogue has.
QComboBox* makeFilterList(QWidget* parent, const char* name)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    return list;
}

} // namespace

KleimaTab::KleimaTab(AppContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("TabSheet1"));
    createFilterBox();
    createWebSiteLink();
}

void KleimaTab::plugInto(FrameOperations&)
{
    // The stamp list and its filters plug their operations in here.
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
    // grpFilter stretches with the tab; Panel8 is anchored to the top right corner.
    grpFilter->setGeometry(0, kFilterTop, qMax(0, width() - kDetailsWidth), kFilterHeight);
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
