#pragma once

#include <QComboBox>

// An editable drop-down choice list that raises the user's actions only:
// userChanged when the user types or picks an entry, closeUp when the
// drop-down closes, exited when the list loses the focus. Filling it or
// setting its text from code raises none of them. Typed text selects the
// entry it names exactly (letter case aside) or no entry at all (index -1);
// nothing typed is ever inserted into the list.
class ChoiceList : public QComboBox {
    Q_OBJECT
public:
    explicit ChoiceList(QWidget* parent = nullptr);

    // The shown text; with no entry selected it may be any typed text.
    QString text() const { return currentText(); }
    // Sets the shown text from code: selects the entry it names, else none.
    void setText(const QString& text);

    void hidePopup() override;

signals:
    void userChanged();
    void closeUp();
    void exited();

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void selectEntryNamed(const QString& text);
};
