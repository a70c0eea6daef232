#pragma once

#include "AppContext.h"

#include <QDialog>

// The enlarged photo window: one stamp's photograph at its natural size.
class TfrmLargePhoto : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLargePhoto(AppContext& context, QWidget* parent = nullptr);

private:
    AppContext& m_context;
};
