#include "HtmlText.h"

namespace {

// The characters of bytes 0x80 to 0xFF; 0 where the code page has none (0x98).
constexpr char16_t kUpperHalf[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    // 0xC0 to 0xFF: А to я in order
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
    0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429,
    0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436,
    0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443,
    0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

// The byte of a character, or 0 when the code page lacks it.
char byteOf(char32_t c)
{
    if (c < 0x80)
        return char(c);
    if (c >= 0x0410 && c <= 0x044F)
        return char(0xC0 + (c - 0x0410));
    for (int i = 0; i < 64; ++i)
        if (kUpperHalf[i] == c)
            return char(0x80 + i);
    return 0;
}

// The longest a character can become: "&#1114111;".
constexpr qsizetype kLongestCharacter = 10;

char* appendReference(char* p, char32_t c)
{
    *p++ = '&';
    *p++ = '#';
    char digits[8];
    int n = 0;
    do {
        digits[n++] = char('0' + c % 10);
        c /= 10;
    } while (c != 0);
    while (n > 0)
        *p++ = digits[--n];
    *p++ = ';';
    return p;
}

char* appendLiteral(char* p, const char* text)
{
    while (*text)
        *p++ = *text++;
    return p;
}

// Writes straight into room made beforehand: the page has tens of thousands of cells.
template <bool Escape> void encode(QByteArray& out, const QString& text)
{
    const qsizetype start = out.size();
    out.resize(start + text.size() * kLongestCharacter);
    char* const begin = out.data() + start;
    char* p = begin;
    const QChar* const chars = text.constData();
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length; ++i) {
        char32_t c = chars[i].unicode();
        if (c < 0x80) {
            if (Escape) {
                switch (c) {
                case U'&':
                    p = appendLiteral(p, "&amp;");
                    continue;
                case U'<':
                    p = appendLiteral(p, "&lt;");
                    continue;
                case U'>':
                    p = appendLiteral(p, "&gt;");
                    continue;
                case U'"':
                    p = appendLiteral(p, "&quot;");
                    continue;
                // A line break in a catalogue text would split its row's line: the page keeps
                // five lines a row, and the browser shows the break as a blank all the same.
                case U'\r':
                    p = appendLiteral(p, "&#13;");
                    continue;
                case U'\n':
                    p = appendLiteral(p, "&#10;");
                    continue;
                default:
                    break;
                }
            }
            *p++ = char(c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < length && chars[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), chars[++i].unicode());
        else if (QChar::isSurrogate(c))
            c = 0xFFFD; // half a pair is no character
        const char byte = byteOf(c);
        if (byte != 0)
            *p++ = byte;
        else
            p = appendReference(p, c);
    }
    out.resize(start + (p - begin));
}

} // namespace

QByteArray HtmlText::toWindows1251(const QString& text)
{
    QByteArray out;
    encode<false>(out, text);
    return out;
}

QByteArray HtmlText::escaped(const QString& text)
{
    QByteArray out;
    encode<true>(out, text);
    return out;
}

void HtmlText::appendEscaped(QByteArray& out, const QString& text)
{
    encode<true>(out, text);
}
