/*
 * Converts the edit's text to CR LF breaks on the way out and back to LF breaks on the way in, so
 * the edit itself only ever holds LF.
 */
#include "MemoEdit.h"

#include <QTextDocument>

MemoEdit::MemoEdit(QWidget* parent) : QPlainTextEdit(parent) {}

QString MemoEdit::memoText() const
{
    // The raw text keeps no-break spaces, which toPlainText() would turn into blanks.
    const QString raw = document()->toRawText();
    QString text;
    text.reserve(raw.size() + raw.size() / 16);
    for (const QChar c : raw) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == u'\n')
            text += QLatin1String("\r\n");
        else
            text += c;
    }
    return text;
}

void MemoEdit::setMemoText(const QString& crlfText)
{
    QString text = crlfText;
    // CR LF is replaced first; otherwise its CR would become a second, empty line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    setPlainText(text);
}
