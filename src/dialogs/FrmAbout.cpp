/*
 * Builds the about dialog in a fixed-size window: a framed panel with two clickable link labels
 * and a caption, plus a close button. Clicks on the links go to the main window's OpenWebSite and
 * OpenMailTo through the shared context. Every way of closing the dialog gives kModalCancel.
 */
#include "FrmAbout.h"

#include "ErrorReporter.h"
#include "LinkLabel.h"
#include "MainWindow.h"
#include "ProjectLinks.h"
#include "WindowSystem.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAbout::TfrmAbout(AppContext& context, QWidget* parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("О программе"));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);

    // The link texts come from webSiteHosts() and contactMail(), and applyLinkLook gives both
    // links the same look.
    Label6 = new LinkLabel(webSiteHosts(), Panel1);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->setAlignment(Qt::AlignCenter);
    applyLinkLook(Label6);
    Label7 = new QLabel(QStringLiteral("Пишите нам:"), Panel1);
    Label7->setObjectName(QStringLiteral("Label7"));
    Label5 = new LinkLabel(contactMail(), Panel1);
    Label5->setObjectName(QStringLiteral("Label5"));
    applyLinkLook(Label5);

    auto* bottomLine = new QHBoxLayout;
    bottomLine->addWidget(Label7);
    bottomLine->addWidget(Label5);
    bottomLine->addStretch(1);
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->addWidget(Label6);
    panelLayout->addStretch(1);
    panelLayout->addLayout(bottomLine);

    btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Panel1, 1);
    layout->addLayout(buttons);
    // A fixed dialog frame around a client area of the design size.
    setFixedSize(351, 195);

    connect(btnClose, &QPushButton::clicked, this, guarded([this] { btnCloseClick(); }));
    connect(Label6, &LinkLabel::clicked, this, guarded([this] { Label6Click(); }));
    connect(Label5, &LinkLabel::clicked, this, guarded([this] { Label5Click(); }));
}

void TfrmAbout::btnCloseClick()
{
    done(kModalCancel);
}

// Escape and the close box end with the same result as the Закрыть button, so the caller sees one
// outcome.
void TfrmAbout::reject()
{
    done(kModalCancel);
}

// The dialog holds no link logic of its own, and m_context.frmMainRus must be set before a link is
// clicked.
void TfrmAbout::Label6Click()
{
    m_context.frmMainRus->OpenWebSite();
}

void TfrmAbout::Label5Click()
{
    m_context.frmMainRus->OpenMailTo();
}
