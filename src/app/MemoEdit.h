#pragma once

#include "Picture.h"

#include <QPlainTextEdit>

// A multi-line edit whose text moves in and out of the catalogue with CR LF
// line breaks, whatever breaks the stored text used.
class MemoEdit : public QPlainTextEdit, public MemoHolder {
    Q_OBJECT
public:
    explicit MemoEdit(QWidget* parent = nullptr);

    // Lines joined by CR LF, nothing added at the end; an empty edit gives "".
    QString memoText() const override;
    // CR LF, a lone CR and a lone LF each start a new line.
    void setMemoText(const QString& crlfText) override;
};
