#pragma once

#include <QColor>
#include <QRect>
#include <QString>

class ImageControl;
class QFrame;
class QLineEdit;
class QPushButton;
class QWidget;

// One of the six slots of the factory stamp strip: the text field
// ZavodKleimoNText, the panel ZavodKleimoN that frames the photo and holds the
// slot key, the image ZavodKleimoNPhoto inside it, and the tiny "yes" and "no"
// buttons btnZKsaveN and btnZKcancelN. The slot only knows its controls; what
// the key means and when the slot changes is the strip's business.
class StripSlot {
public:
    // The panel's property that holds the key: "" empty slot, "0" new stamp, else the idKleimo.
    static constexpr const char* kKeyProperty = "caption";

    // Creates the controls of slot `number` (1 to 6) on `parent`, inside `area`.
    StripSlot(int number, QWidget* parent, const QRect& area);

    int number() const { return m_number; }

    QLineEdit* text() const { return m_text; }
    QFrame* panel() const { return m_panel; }
    ImageControl* photo() const { return m_photo; }
    QPushButton* save() const { return m_save; }
    QPushButton* cancel() const { return m_cancel; }

    // The slot key, as the panel's caption holds it.
    QString key() const;
    void setKey(const QString& key);

    // Selection: a single border on the panel, or none.
    bool isHighlighted() const;
    void setHighlighted(bool highlighted);

    // Pending: the "yes" and "no" buttons are shown.
    bool isPending() const;
    void setPending(bool pending);

    // The text field's read-only state, visibility, border and background,
    // the photo's and the panel's visibility; the buttons are hidden.
    void setState(bool bordered, const QColor& colour, bool shown);
    // The panel, the text field and the photo disappear.
    void hide();

private:
    int m_number;
    QLineEdit* m_text = nullptr;
    QFrame* m_panel = nullptr;
    ImageControl* m_photo = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
};
