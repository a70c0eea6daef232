#include "FrmLargePhoto.h"

TfrmLargePhoto::TfrmLargePhoto(AppContext& context, QWidget* parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("frmLargePhoto"));
    setWindowTitle(QStringLiteral("Изображение"));
    resize(533, 279);
}
