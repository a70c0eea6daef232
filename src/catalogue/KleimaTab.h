#pragma once

#include "AppContext.h"
#include "FrameOperations.h"

#include <QWidget>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class LinkLabel;

// The "Клейма" tab (TabSheet1): the filter box above the stamp list, the
// details of the selected stamp on the right, and the web-site link in the
// top right corner.
class KleimaTab : public QWidget {
    Q_OBJECT
public:
    // Width kept free on the right of the filter box for the details panel.
    static constexpr int kDetailsWidth = 343;

    explicit KleimaTab(AppContext& context, QWidget* parent = nullptr);

    void plugInto(FrameOperations& operations);

    // The filter box's own layout: two columns of label and list, each half of the box.
    void layoutFilterBox();

    // The stamp editor's mode and the flag that swallows the cell click after a double click.
    EditMode KleimoMode = EditMode::None;
    bool SkipKleimoCellClick = false;

signals:
    void Label4Clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createFilterBox();
    void createWebSiteLink();

    AppContext& m_context;
    QGroupBox* grpFilter = nullptr;
    QLabel* lblFilterStrana = nullptr;
    QLabel* lblFilterGubernia = nullptr;
    QLabel* lblFilterGorod = nullptr;
    QLabel* lblFilterOwner = nullptr;
    QComboBox* cbFilterStrana = nullptr;
    QComboBox* cbFilterGubernia = nullptr;
    QComboBox* cbFilterGorod = nullptr;
    QComboBox* cbFilterOwner = nullptr;
    QFrame* Panel8 = nullptr;
    LinkLabel* Label4 = nullptr;
};
