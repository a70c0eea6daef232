#pragma once

#include <QGroupBox>

class ImageControl;
class LinkLabel;
class MemoEdit;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The stamp details panel grpKleimoInfo "Подробные данные": where the stamp's
// factory is, its owner, the stamp's name, the two collection flags, the
// photograph and the comment, with the save and cancel buttons of the editor.
// It shows values and switches its own controls between the view and the edit
// appearance; what the values mean is the tab's business.
class KleimoDetails : public QGroupBox {
    Q_OBJECT
public:
    static constexpr int kTextViewHeight = 15;
    static constexpr int kTextEditHeight = 18;

    explicit KleimoDetails(QWidget* parent = nullptr);

    // Empties the labels, the name, both flags, the picture and the comment.
    void ClearKleimoDetails();
    // The panel's own rows of the view (false) or edit (true) appearance, in their order.
    void applyAppearance(bool editing);

    QLabel* lblKleimoStrana = nullptr;
    QLabel* lblKleimoGubernia = nullptr;
    QLabel* lblKleimoGorod = nullptr;
    QLabel* lblKleimoAddress = nullptr;
    QLabel* lblKleimoOwner = nullptr;
    LinkLabel* lblShowZavod = nullptr;
    QLineEdit* KleimoText = nullptr;
    QCheckBox* cbKleimoInCol = nullptr;
    QCheckBox* cbKleimoDubl = nullptr;
    LinkLabel* btnShowLargePhoto = nullptr;
    ImageControl* KleimoPhoto = nullptr;
    MemoEdit* KleimoComment = nullptr;
    QPushButton* btnKleimoCancel = nullptr;
    QPushButton* btnKleimoSave = nullptr;

private:
    QGroupBox* makeGroup(const char* name, const QString& caption);

    QGroupBox* GroupBox9 = nullptr;
    QGroupBox* GroupBox10 = nullptr;
    QGroupBox* GroupBox11 = nullptr;
    QGroupBox* GroupBox12 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QFrame* KleimoPanel = nullptr;
};
