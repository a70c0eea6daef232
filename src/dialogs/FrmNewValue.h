#pragma once

#include "AppContext.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The value entry dialog: a new or changed dictionary name. The caller sets
// fldValue before each showing and reads it after an OK result.
class TfrmNewValue : public QDialog {
    Q_OBJECT
public:
    explicit TfrmNewValue(AppContext& context, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLineEdit* fldValue = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // The close box gives Cancel too.
    void reject() override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void btnOKClick();
    void btnCancelClick();
    void FormActivate();

    AppContext& m_context;
};
