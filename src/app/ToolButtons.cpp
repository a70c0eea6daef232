/*
 * Creates a flat, text-only tool button owned by the bar, names it from the Latin-1 name and
 * appends it to the bar.
 */
#include "ToolButtons.h"

#include <QToolBar>
#include <QToolButton>

QToolButton* addTextToolButton(QToolBar* bar, const char* name, const QString& caption)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}
