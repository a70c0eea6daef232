#include "FrmLogin.h"

#include "DataModule.h"
#include "MainWindow.h"

TfrmLogin::TfrmLogin(AppContext& context, QWidget* parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Регистрация"));
    // A fixed dialog frame around a client area of the design size.
    setFixedSize(306, 159);
}

void TfrmLogin::LoadSettings()
{
    // The design values, until the settings file exists; the user's name is the one a
    // missing key gives, so saved collection records name an owner rather than nobody.
    if (m_context.MyData)
        m_context.MyData->UserName = QStringLiteral("noname");
    TfrmMainRus* main = m_context.frmMainRus;
    if (!main)
        return;
    main->setWindowState(Qt::WindowNoState);
    main->setGeometry(562, 120, TfrmMainRus::kMinWidth, TfrmMainRus::kMinHeight);
}

void TfrmLogin::SaveSettings() {}
