#pragma once

#include "AppContext.h"

#include <QDialog>

// The about box: the project's links and a signature.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(AppContext& context, QWidget* parent = nullptr);

private:
    AppContext& m_context;
};
