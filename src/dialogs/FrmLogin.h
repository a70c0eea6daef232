#pragma once

#include "AppContext.h"
#include "IniFile.h"

#include <QDialog>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The registration dialog: asks the user's name on the first run. Its class
// also keeps the settings file "conf.ini" beside the program: the user's name,
// the main window's bounds and state, and the widths of the thirteen grid
// columns of the four tabs.
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(AppContext& context, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* fldLogin = nullptr;
    QPushButton* btnStart = nullptr;

    // Read once at start-up, before the catalogue opens; without a settings
    // file the dialog asks the user's name first. A value that is not a
    // decimal integer throws SettingsError.
    void LoadSettings();
    // Rewrites every key with the current values; throws SettingsError
    // ("Unable to write to <path>") when the file cannot be written.
    void SaveSettings();

    QString settingsPath() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void btnStartClick();
    void applySettings(const IniFile& settings);

    AppContext& m_context;
    // What the last SaveSettings meant to write, kept even when the disk refused it.
    std::optional<IniFile> m_saved;
};
