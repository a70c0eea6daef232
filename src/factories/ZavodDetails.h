#pragma once

#include <QGroupBox>
#include <functional>

class ChoiceList;
class MemoEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class ZavodStrip;

// The details panel grpZavodInfo "Подробные данные": the factory's places,
// address, owner and comment, the save and cancel buttons and, below "Клейма",
// the area of the stamp strip. It shows values and switches between the view
// and the edit appearance; what the values mean is the tab's business.
class ZavodDetails : public QGroupBox {
    Q_OBJECT
public:
    static constexpr int kWidth = 420;

    explicit ZavodDetails(QWidget* parent = nullptr);

    // The strip goes into the area kept for it under "Клейма".
    void placeStrip(ZavodStrip* strip);

    // Empties the texts of the eight fields (the place lists keep their entries).
    void ClearZavodDetails();
    // Captions, caption colour, buttons, read-only states, borders and backgrounds of one appearance.
    void applyAppearance(bool editing);

    ChoiceList* strana() const { return ZavodStrana; }
    ChoiceList* gubernia() const { return ZavodGubernia; }
    ChoiceList* gorod() const { return ZavodGorod; }
    QLineEdit* address() const { return ZavodAddress; }
    QLineEdit* lastName() const { return ZavodLName; }
    QLineEdit* firstName() const { return ZavodFName; }
    QLineEdit* middleName() const { return ZavodMName; }
    MemoEdit* comment() const { return ZavodComment; }
    QPushButton* saveButton() const { return btnZavodSave; }
    QPushButton* cancelButton() const { return btnZavodCancel; }

private:
    QLabel* makeLabel(const char* name, const QString& caption, bool bold = false);

    QLabel* Label14 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label34 = nullptr;
    QLabel* Label15 = nullptr;
    QLabel* Label20 = nullptr;
    QLabel* Label16 = nullptr;
    QLabel* Label17 = nullptr;
    QLabel* Label18 = nullptr;
    QLabel* Label19 = nullptr;
    ChoiceList* ZavodStrana = nullptr;
    ChoiceList* ZavodGubernia = nullptr;
    ChoiceList* ZavodGorod = nullptr;
    QLineEdit* ZavodAddress = nullptr;
    QLineEdit* ZavodLName = nullptr;
    QLineEdit* ZavodFName = nullptr;
    QLineEdit* ZavodMName = nullptr;
    MemoEdit* ZavodComment = nullptr;
    QWidget* m_buttonRow = nullptr;
    QPushButton* btnZavodCancel = nullptr;
    QPushButton* btnZavodSave = nullptr;
    QWidget* m_stripArea = nullptr;
};
