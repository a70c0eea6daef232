#pragma once

#include "AppContext.h"
#include "FrameOperations.h"

#include <QWidget>

// The "Статистика" tab (TabSheet3): stamps counted per province and per owner.
class StatTab : public QWidget {
    Q_OBJECT
public:
    explicit StatTab(AppContext& context, QWidget* parent = nullptr);

    void plugInto(FrameOperations& operations);

private:
    AppContext& m_context;
};
