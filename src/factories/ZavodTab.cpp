#include "ZavodTab.h"

ZavodTab::ZavodTab(AppContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("TabSheet2"));
}

void ZavodTab::plugInto(FrameOperations&)
{
    // The factory list, its guard and the strip plug their operations in here.
}
