/*
 * Gives SQLite a text collation and a search function, and gives C++ code the same comparison.
 * Both strings are decoded from UTF-8 one code point at a time, and each point is mapped to a sort
 * key; the first differing key decides the order. compareText converts QStrings to UTF-8 first, so
 * sorting outside the database agrees with ORDER BY inside it. The search function folds its
 * needle once per statement and keeps it as SQLite auxiliary data.
 */
#include "TextCollation.h"

#include <QChar>
#include <sqlite3.h>

namespace {

// Decodes one UTF-8 code point; invalid bytes are taken one by one as they are.
char32_t nextCodePoint(const unsigned char*& p, const unsigned char* end)
{
    const unsigned char c = *p++;
    if (c < 0x80)
        return c;
    int extra = 0;
    char32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        return 0xDC00 + c; // stray byte: a stable key of its own
    }
    // A lead byte without a full, well-formed continuation is consumed alone, and p moves past
    // only that byte, so a damaged sequence still compares the same way every time.
    if (end - p < extra)
        return 0xDC00 + c;
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0xDC00 + c;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    p += extra;
    return cp;
}

// Sort key of one character: case folded; ё placed between е and ж.
quint64 sortKey(char32_t cp)
{
    if (cp < 0x80) {
        if (cp >= 'A' && cp <= 'Z')
            cp += 'a' - 'A';
        // Keys are doubled so that an odd key can sit between two letters: е (0x0435) gives 0x86A,
        // ё gives 0x86B and ж (0x0436) gives 0x86C. ASCII skips the case-fold call: 'A' becomes
        // 'a', key 194.
        return quint64(cp) * 2;
    }
    cp = QChar::toCaseFolded(cp);
    if (cp == 0x0451) // ё
        return quint64(0x0435) * 2 + 1;
    return quint64(cp) * 2;
}

int compareUtf8(const unsigned char* a, int aLength, const unsigned char* b, int bLength)
{
    const unsigned char* aEnd = a + aLength;
    const unsigned char* bEnd = b + bLength;
    while (a < aEnd && b < bEnd) {
        const quint64 ka = sortKey(nextCodePoint(a, aEnd));
        const quint64 kb = sortKey(nextCodePoint(b, bEnd));
        if (ka != kb)
            return ka < kb ? -1 : 1;
    }
    // When both strings are equal up to the shorter one's end, the longer sorts after, so "ab"
    // comes before "abc".
    if (a < aEnd)
        return 1;
    if (b < bEnd)
        return -1;
    return 0;
}

int collate(void*, int aLength, const void* a, int bLength, const void* b)
{
    return compareUtf8(static_cast<const unsigned char*>(a), aLength, static_cast<const unsigned char*>(b), bLength);
}

} // namespace

QString searchFolded(const QString& text)
{
    QString folded = text.toLower();
    folded.replace(QChar(u'ё'), QChar(u'е'));
    return folded;
}

namespace {

QString argumentText(sqlite3_value* value)
{
    if (sqlite3_value_type(value) == SQLITE_NULL)
        return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return QString::fromUtf8(text, sqlite3_value_bytes(value));
}

void deleteFoldedNeedle(void* needle)
{
    delete static_cast<QString*>(needle);
}

void kleimaSearch(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (argc != 6) {
        sqlite3_result_error(context, "kleima_search takes six arguments", -1);
        return;
    }
    // The needle is the same for every row of a statement: folded once.
    auto* needle = static_cast<QString*>(sqlite3_get_auxdata(context, 0));
    if (!needle) {
        needle = new QString(searchFolded(argumentText(argv[0])));
        sqlite3_set_auxdata(context, 0, needle, deleteFoldedNeedle);
        // Read back because SQLite may discard the value, calling the destructor at once, when it
        // cannot keep it; a null here means the string is already gone.
        needle = static_cast<QString*>(sqlite3_get_auxdata(context, 0));
        if (!needle) {
            sqlite3_result_error_nomem(context);
            return;
        }
    }
    const auto holds = [&](const QString& text) { return searchFolded(text).contains(*needle); };
    // Null name parts read as empty, and the parts are joined by blanks, so a needle can match
    // across the blank between surname and first name.
    const QString owner = argumentText(argv[3]) + QLatin1Char(' ') + argumentText(argv[4]) + QLatin1Char(' ') +
                          argumentText(argv[5]);
    sqlite3_result_int(context, holds(argumentText(argv[1])) || holds(argumentText(argv[2])) || holds(owner));
}

} // namespace

int registerTextCollation(sqlite3* db)
{
    const int rc = sqlite3_create_collation_v2(db, kTextCollation, SQLITE_UTF8, nullptr, collate, nullptr);
    // If the collation fails, the search function is not registered either, and the caller gets
    // the collation's code.
    if (rc != SQLITE_OK)
        return rc;
    return sqlite3_create_function_v2(db, "kleima_search", 6, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                      kleimaSearch, nullptr, nullptr, nullptr);
}

int compareText(const QString& a, const QString& b)
{
    const QByteArray ua = a.toUtf8();
    const QByteArray ub = b.toUtf8();
    return compareUtf8(reinterpret_cast<const unsigned char*>(ua.constData()), int(ua.size()),
                       reinterpret_cast<const unsigned char*>(ub.constData()), int(ub.size()));
}
