#include "FrmAbout.h"

TfrmAbout::TfrmAbout(AppContext& context, QWidget* parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("О программе"));
    // A fixed dialog frame around a client area of the design size.
    setFixedSize(351, 195);
}
