#include "StatTab.h"

StatTab::StatTab(AppContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("TabSheet3"));
}

void StatTab::plugInto(FrameOperations&)
{
    // The statistics grids and the two reports of the menu plug in here.
}
