#include "FrmLargePhoto.h"

#include "ImageControl.h"
#include "WindowSystem.h"

#include <QVBoxLayout>

TfrmLargePhoto::TfrmLargePhoto(AppContext& context, QWidget* parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("frmLargePhoto"));
    setWindowTitle(QStringLiteral("Изображение"));
    Photo = new ImageControl(this);
    Photo->setObjectName(QStringLiteral("Photo"));
    Photo->setStretch(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Photo);
    resize(533, 279);
}

void TfrmLargePhoto::fitClientToPicture()
{
    const QSize size = Photo->picture().size();
    // A picture without a size (none, or unreadable) keeps the window as it is.
    if (!size.isValid() || size.isEmpty())
        return;
    resize(width(), size.height());
    resize(size.width(), size.height());
}

void TfrmLargePhoto::reject()
{
    done(kModalCancel);
}
