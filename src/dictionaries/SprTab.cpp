#include "SprTab.h"

#include <QGroupBox>

namespace {

QGroupBox* makeBox(QWidget* parent, const char* name, const QString& caption)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

} // namespace

SprTab::SprTab(AppContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("TabSheet4"));
    gbSprStrana = makeBox(this, "gbSprStrana", QStringLiteral("Страны"));
    gbSprGubernia = makeBox(this, "gbSprGubernia", QStringLiteral("Губернии"));
    gbSprGorod = makeBox(this, "gbSprGorod", QStringLiteral("Города/Уезды"));
}

void SprTab::plugInto(FrameOperations&)
{
    // The three dictionary lists plug RefreshSprLists in here.
}

void SprTab::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutGroupBoxes();
}

void SprTab::layoutGroupBoxes()
{
    const int third = width() / 3;
    const int h = height();
    gbSprStrana->setGeometry(gbSprStrana->x(), 0, third, h);
    gbSprGubernia->setGeometry(gbSprStrana->x() + gbSprStrana->width(), 0, third, h);
    gbSprGorod->setGeometry(gbSprGubernia->x() + gbSprGubernia->width(), 0, third, h);
}
