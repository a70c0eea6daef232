#include "FrmLargePhoto.h"

#include "ImageControl.h"
#include "WindowSystem.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Room left on the screen for the window's title bar and borders.
const QSize kFrameAllowance(16, 48);

} // namespace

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
    // A photograph larger than the screen would put the window's own edges out of reach:
    // it then gets the largest size with the picture's proportions that the screen holds.
    QSize client = size;
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QSize room = screen->availableGeometry().size() - kFrameAllowance;
        if (room.isValid() && (client.width() > room.width() || client.height() > room.height()))
            client = Picture::fitSize(size, room);
    }
    resize(width(), client.height());
    resize(client.width(), client.height());
    // A window that comes back where it was left is kept on the screen at its new size.
    if (screen && testAttribute(Qt::WA_Moved)) {
        const QRect area = screen->availableGeometry();
        const QSize outer = client + kFrameAllowance;
        const int x = qMax(area.left(), qMin(pos().x(), area.right() + 1 - outer.width()));
        const int y = qMax(area.top(), qMin(pos().y(), area.bottom() + 1 - outer.height()));
        move(x, y);
    }
}

void TfrmLargePhoto::reject()
{
    done(kModalCancel);
}
