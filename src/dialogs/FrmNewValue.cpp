/*
 * Builds the single-line entry dialog for a dictionary value, with Сохранить and Отменить buttons.
 * Only Сохранить gives kModalOk; Отменить and the close box give kModalCancel. Enter and Escape
 * are swallowed, so a stray key cannot end the editing. Each time the window becomes active, the
 * focus returns to the field.
 */
#include "FrmNewValue.h"

#include "ErrorReporter.h"
#include "WindowSystem.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmNewValue::TfrmNewValue(AppContext& context, QWidget* parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("frmNewValue"));
    setWindowTitle(QStringLiteral("Значение"));

    Label1 = new QLabel(QStringLiteral("Новое значение"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // The starting text is only the widget name; the caller replaces it before each showing.
    fldValue = new QLineEdit(QStringLiteral("fldValue"), this);
    fldValue->setObjectName(QStringLiteral("fldValue"));
    btnOK = new QPushButton(QStringLiteral("Сохранить"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("Отменить"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Neither button is a default: Enter and Escape press nothing.
    for (QPushButton* button : {btnOK, btnCancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    auto* valueRow = new QHBoxLayout;
    valueRow->addWidget(Label1);
    valueRow->addWidget(fldValue, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnOK);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(valueRow);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // Tab runs from the field to Сохранить and then to Отменить, although Отменить stands first in
    // the row.
    setTabOrder(fldValue, btnOK);
    setTabOrder(btnOK, btnCancel);
    resize(296, 103);

    connect(btnOK, &QPushButton::clicked, this, guarded([this] { btnOKClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, guarded([this] { btnCancelClick(); }));
}

void TfrmNewValue::btnOKClick()
{
    done(kModalOk);
}

void TfrmNewValue::btnCancelClick()
{
    done(kModalCancel);
}

void TfrmNewValue::reject()
{
    done(kModalCancel);
}

void TfrmNewValue::FormActivate()
{
    fldValue->setFocus(Qt::ActiveWindowFocusReason);
}

bool TfrmNewValue::event(QEvent* event)
{
    // Every activation, including a return from another window, puts the cursor back in the field,
    // and the event still goes on to QDialog.
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(event);
}

void TfrmNewValue::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Enter:
    case Qt::Key_Return:
        event->accept(); // only the two buttons and the close box end the dialog
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
