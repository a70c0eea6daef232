#pragma once

#include "AppContext.h"

#include <QDialog>

class QFrame;
class QPushButton;
class LinkLabel;
class QLabel;

// The about box: the project's web sites, a signature and the contact address.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(AppContext& context, QWidget* parent = nullptr);

    QFrame* Panel1 = nullptr;
    LinkLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    LinkLabel* Label5 = nullptr;
    QPushButton* btnClose = nullptr;

    void reject() override;

private:
    void btnCloseClick();
    void Label6Click();
    void Label5Click();

    AppContext& m_context;
};
