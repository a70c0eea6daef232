/*
 * Reads a settings file into a list of text lines and writes it back with only the changed lines
 * altered. fromBytes decodes the bytes as UTF-8, or as Windows-1251 when they are not valid UTF-8,
 * and notes whether lines end in LF or CR LF. Lookups go through findSection to find a header by
 * name regardless of letter case, then sectionEnd to bound that section, then findKey to find the
 * key inside it. setValue replaces or inserts single lines. toBytes joins the lines with the
 * recorded break, load and save wrap the file access, and save throws SettingsError on any
 * failure.
 */
#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

// Windows-1251 from 0x80 to 0xBF; 0xC0 to 0xFF are А..я in order. 0x98 is unassigned.
constexpr char16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// "[name]" gives name; anything else gives nothing.
std::optional<QString> sectionName(const QString& line)
{
    // "[ Main ] ; note" gives "Main"; text after the first "]" is ignored, and "[]" gives an empty
    // name.
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    return trimmed.mid(1, close - 1).trimmed();
}

// The key of a "key=value" line; nothing for comments and lines without "=".
std::optional<QString> keyName(const QString& line)
{
    // Any line containing "=" counts unless, once trimmed, it starts with ";". findKey never
    // passes header lines here, because its range ends at sectionEnd.
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0 || line.trimmed().startsWith(QLatin1Char(';')))
        return std::nullopt;
    return line.left(equals).trimmed();
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString oneLine(QString value)
{
    // CR LF is replaced first so that it becomes one blank, not two: "a\r\nb" becomes "a b".
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}

QString unableToWrite(const QString& path)
{
    return QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path));
}

} // namespace

QString IniFile::fromWindows1251(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    // Each byte becomes exactly one UTF-16 unit, so the reserved size is exact.
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // ASCII passes through unchanged, 0x80 to 0xBF are looked up in the table at byte minus
        // 0x80, and 0xC0 upward are computed: 0xC5 gives 0x0410 + 5 = 0x0415.
        if (byte < 0x80)
            text.append(QChar(byte));
        else if (byte < 0xC0)
            text.append(QChar(kCp1251High[byte - 0x80]));
        else
            text.append(QChar(char16_t(0x0410 + (byte - 0xC0))));
    }
    return text;
}

IniFile IniFile::fromBytes(const QByteArray& bytes)
{
    // Pure ASCII is valid UTF-8 and is read that way; a single invalid sequence anywhere sends the
    // whole file to Windows-1251.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = fromWindows1251(bytes);
    // The byte-order mark is removed after decoding, so it is not kept as the first character of
    // the first line.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    IniFile file;
    const qsizetype firstBreak = text.indexOf(QLatin1Char('\n'));
    // Only the first line break decides the style: "a\nb" switches to LF, "a\r\nb" keeps CR LF,
    // and text without any break keeps the CR LF default.
    if (firstBreak >= 0 && (firstBreak == 0 || text.at(firstBreak - 1) != QLatin1Char('\r')))
        file.m_lineBreak = QStringLiteral("\n");
    // Empty text gives no lines at all, not one empty line, so toBytes writes nothing.
    if (text.isEmpty())
        return file;
    // "a\nb\n" splits into "a", "b" and an empty string; that last empty piece is dropped below.
    file.m_lines = text.split(QLatin1Char('\n'));
    // The break after the last line ends it; it does not start another.
    if (text.endsWith(QLatin1Char('\n')))
        file.m_lines.removeLast();
    for (QString& line : file.m_lines) {
        // Only a CR just before a line break is removed; a lone CR inside a line stays in the
        // text.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return file;
}

QByteArray IniFile::toBytes() const
{
    QString text;
    // The break follows every line, including the last one, so a saved file that has lines always
    // ends with a break.
    for (const QString& line : m_lines)
        text += line + m_lineBreak;
    return text.toUtf8();
}

IniFile IniFile::load(const QString& path)
{
    QFile file(path);
    // A missing file is not an error; the empty IniFile it returns saves with CR LF breaks.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw SettingsError(QStringLiteral("Unable to read %1").arg(QDir::toNativeSeparators(path)));
    return fromBytes(file.readAll());
}

void IniFile::save(const QString& path) const
{
    // QSaveFile writes beside the path, flushes to disk and renames over the old file on commit.
    QSaveFile file(path);
    const QByteArray bytes = toBytes();
    if (!file.open(QIODevice::WriteOnly))
        throw SettingsError(unableToWrite(path));
    if (file.write(bytes) != bytes.size()) {
        // cancelWriting discards the temporary file, so the file already on disk stays as it was.
        file.cancelWriting();
        throw SettingsError(unableToWrite(path));
    }
    if (!file.commit())
        throw SettingsError(unableToWrite(path));
}

qsizetype IniFile::findSection(const QString& section) const
{
    // The first section with a matching name wins; later sections with the same name are never
    // read or written.
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const std::optional<QString> name = sectionName(m_lines.at(i));
        if (name && sameName(*name, section))
            return i;
    }
    return -1;
}

qsizetype IniFile::sectionEnd(qsizetype header) const
{
    qsizetype i = header + 1;
    while (i < m_lines.size() && !sectionName(m_lines.at(i)))
        ++i;
    return i;
}

qsizetype IniFile::findKey(qsizetype header, const QString& key) const
{
    const qsizetype end = sectionEnd(header);
    // The search covers only the lines between the header and the next header, and the first
    // matching key wins.
    for (qsizetype i = header + 1; i < end; ++i) {
        const std::optional<QString> name = keyName(m_lines.at(i));
        if (name && sameName(*name, key))
            return i;
    }
    return -1;
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const
{
    const qsizetype header = findSection(section);
    if (header < 0)
        return std::nullopt;
    const qsizetype line = findKey(header, key);
    if (line < 0)
        return std::nullopt;
    const QString& text = m_lines.at(line);
    // The value is not trimmed: "key = v" gives " v".
    return text.mid(text.indexOf(QLatin1Char('=')) + 1);
}

QString IniFile::value(const QString& section, const QString& key, const QString& defaultValue) const
{
    return value(section, key).value_or(defaultValue);
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    const QString clean = oneLine(value);
    const qsizetype header = findSection(section);
    if (header < 0) {
        // A missing section is appended at the end of the file together with its key, with no
        // blank line before it.
        m_lines << QLatin1Char('[') + section + QLatin1Char(']') << key + QLatin1Char('=') + clean;
        return;
    }
    const qsizetype line = findKey(header, key);
    if (line >= 0) {
        // The key keeps the spelling the file gave it.
        m_lines[line] = *keyName(m_lines.at(line)) + QLatin1Char('=') + clean;
        return;
    }
    // After the section's last line that holds anything, before the blank lines that part it from the next.
    qsizetype at = sectionEnd(header);
    // With "[A]", "x=1", "", "[B]", sectionEnd gives 3, the blank line at 2 moves the insertion
    // point to 2, and "y=2" lands after "x=1"; the loop never goes past the line just after the
    // header.
    while (at > header + 1 && m_lines.at(at - 1).trimmed().isEmpty())
        --at;
    m_lines.insert(at, key + QLatin1Char('=') + clean);
}
