#include "FrmNewValue.h"

TfrmNewValue::TfrmNewValue(AppContext& context, QWidget* parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("frmNewValue"));
    setWindowTitle(QStringLiteral("Значение"));
    resize(296, 103);
}
