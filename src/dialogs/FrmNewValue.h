#pragma once

#include "AppContext.h"

#include <QDialog>

// The value entry dialog: a new or changed dictionary name.
class TfrmNewValue : public QDialog {
    Q_OBJECT
public:
    explicit TfrmNewValue(AppContext& context, QWidget* parent = nullptr);

private:
    AppContext& m_context;
};
