#include "ChoiceList.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QLineEdit>

ChoiceList::ChoiceList(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(20);
    // Qt's completer would silently pick an entry by prefix; the list decides by exact names.
    setCompleter(nullptr);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& typed) {
        selectEntryNamed(typed);
        emit userChanged();
    });
    connect(this, &QComboBox::activated, this, [this] { emit userChanged(); });
    // Enter must not add or pick anything behind the user's back.
    connect(lineEdit(), &QLineEdit::returnPressed, this, [this] { selectEntryNamed(lineEdit()->text()); });
}

void ChoiceList::selectEntryNamed(const QString& text)
{
    const int match = findText(text, Qt::MatchFixedString);
    if (match == currentIndex())
        return;
    const int cursor = lineEdit()->cursorPosition();
    setCurrentIndex(match);
    // Selecting no entry would clear the edit; the user's text stays.
    if (lineEdit()->text() != text)
        lineEdit()->setText(text);
    lineEdit()->setCursorPosition(cursor);
}

void ChoiceList::setText(const QString& text)
{
    selectEntryNamed(text);
    if (lineEdit()->text() != text)
        lineEdit()->setText(text);
}

void ChoiceList::hidePopup()
{
    const bool wasShown = view() && view()->isVisible();
    QComboBox::hidePopup();
    if (wasShown)
        emit closeUp();
}

void ChoiceList::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    // Opening its own drop-down, or another window taking the activation, is not leaving the list.
    // Platforms differ in the reason they give for the drop-down, so its visibility decides too.
    const bool ownDropDown = event->reason() == Qt::PopupFocusReason || (view() && view()->isVisible());
    if (!ownDropDown && event->reason() != Qt::ActiveWindowFocusReason)
        emit exited();
}
