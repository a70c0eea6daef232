#pragma once

#include "AppContext.h"

#include <QDialog>

// The registration dialog: asks the user's name on the first run.
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(AppContext& context, QWidget* parent = nullptr);

    // Settings of the main window and the data module, read at start-up and
    // written when the main window closes.
    void LoadSettings();
    void SaveSettings();

private:
    AppContext& m_context;
};
