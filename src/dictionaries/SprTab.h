#pragma once

#include "AppContext.h"
#include "FrameOperations.h"

#include <QWidget>

class QGroupBox;

// The "Справочники" tab (TabSheet4): countries, provinces and cities side by
// side, each in a third of the tab.
class SprTab : public QWidget {
    Q_OBJECT
public:
    explicit SprTab(AppContext& context, QWidget* parent = nullptr);

    void plugInto(FrameOperations& operations);

    // Each box one third of the tab's width, the next starting where the previous ends.
    void layoutGroupBoxes();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    AppContext& m_context;
    QGroupBox* gbSprStrana = nullptr;
    QGroupBox* gbSprGubernia = nullptr;
    QGroupBox* gbSprGorod = nullptr;
};
