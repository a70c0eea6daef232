#pragma once

#include "AppContext.h"
#include "FrameOperations.h"

#include <QWidget>

// The "Заводы" tab (TabSheet2): the factory list, its details and the strip
// of the factory's stamps.
class ZavodTab : public QWidget {
    Q_OBJECT
public:
    explicit ZavodTab(AppContext& context, QWidget* parent = nullptr);

    void plugInto(FrameOperations& operations);

    // The factory editor's mode and the flag that swallows the cell click after a double click.
    EditMode ZavodMode = EditMode::None;
    bool SkipZavodCellClick = false;

private:
    AppContext& m_context;
};
