#pragma once

#include "AppContext.h"

#include <QDialog>

class ImageControl;

// The enlarged photo window: one image filling the client area, the picture
// scaled to fit with its proportions and centred. The caller loads Photo, then
// fitClientToPicture(), then shows the window modally.
class TfrmLargePhoto : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLargePhoto(AppContext& context, QWidget* parent = nullptr);

    ImageControl* Photo = nullptr;

    // Client height, then width, set to the picture's own pixel size.
    void fitClientToPicture();

    void reject() override;

private:
    AppContext& m_context;
};
