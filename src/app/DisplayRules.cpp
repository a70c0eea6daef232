#include "DisplayRules.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTextDocument>
#include <QToolTip>

namespace {

class DisplayRulesFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish) {
            if (auto* label = qobject_cast<QLabel*>(watched))
                polishLabel(label);
            else if (auto* edit = qobject_cast<QLineEdit*>(watched))
                polishField(edit);
        } else if (event->type() == QEvent::ToolTip && watched->isWidgetType()) {
            return showPlainToolTip(static_cast<QWidget*>(watched), static_cast<QHelpEvent*>(event));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void polishLabel(QLabel* label)
    {
        // Qt's own tool tip label picks its format per tip; ours are made plain below.
        if (!label->inherits("QTipLabel"))
            label->setTextFormat(Qt::PlainText);
    }

    static void polishField(QLineEdit* edit)
    {
        // The file dialog manages its own name field while the user types in it.
        if (qobject_cast<QFileDialog*>(edit->window()))
            return;
        const auto showBeginning = [edit] {
            // Text changed while the user is not in the field is the program's; the user's typing keeps its cursor.
            if (!userIsIn(edit))
                edit->setCursorPosition(0);
        };
        showBeginning();
        QObject::connect(edit, &QLineEdit::textChanged, edit, showBeginning);
    }

    static bool userIsIn(const QLineEdit* edit)
    {
        const QWidget* focused = QApplication::focusWidget();
        // An editable choice list keeps the focus itself while its edit takes the keys.
        return focused && (focused == edit || (focused == edit->parentWidget() && qobject_cast<const QComboBox*>(focused)));
    }

    static bool showPlainToolTip(QWidget* widget, QHelpEvent* help)
    {
        const QString tip = widget->toolTip();
        if (tip.isEmpty())
            return false; // views answer from their models: cells are plain already
        QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal), widget, {},
                           widget->toolTipDuration());
        return true;
    }
};

} // namespace

namespace DisplayRules {

void install()
{
    static QPointer<DisplayRulesFilter> installed;
    if (installed || !qApp)
        return;
    installed = new DisplayRulesFilter(qApp);
    qApp->installEventFilter(installed);
}

} // namespace DisplayRules
