#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

// A failure reading or writing the settings file, with the message the user sees.
class SettingsError : public std::runtime_error {
public:
    explicit SettingsError(const QString& message) : std::runtime_error(message.toUtf8().toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// An initialisation file ("[section]" lines, then "key=value" lines), kept as
// its lines so that rewriting it changes only the values written: section and
// key names match without regard to letter case, sections and keys stay in
// their order, unknown ones and any other line stay as they were.
class IniFile {
public:
    IniFile() = default;

    // The file's text: UTF-8 when the bytes are valid UTF-8 (a byte-order mark
    // is dropped), otherwise Windows-1251, the code page of files written on
    // older systems. Lines may end in CR LF or LF.
    static IniFile fromBytes(const QByteArray& bytes);
    // UTF-8 without a byte-order mark; lines end as the file's first line did
    // (CR LF for a new file).
    QByteArray toBytes() const;

    // Reads a file; a missing one gives an empty IniFile. Throws SettingsError
    // when the file exists but cannot be read.
    static IniFile load(const QString& path);
    // Writes a temporary file beside the path and renames it over the old
    // one, so an interrupted write never leaves a damaged file. Throws
    // SettingsError("Unable to write to <path>") when it cannot.
    void save(const QString& path) const;

    // The text after the first "=" of the key's line in the first section of
    // that name; nothing when the section or the key is missing.
    std::optional<QString> value(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key, const QString& defaultValue) const;
    // Replaces the value in place, or adds the key at the end of its section,
    // or the section at the end of the file. A value is one line: line breaks
    // in it become blanks.
    void setValue(const QString& section, const QString& key, const QString& value);

    const QStringList& lines() const { return m_lines; }

    // Windows-1251 bytes as text.
    static QString fromWindows1251(const QByteArray& bytes);

private:
    // Index of the section's header line, -1 when missing.
    qsizetype findSection(const QString& section) const;
    // End of the section that starts at header: the next header or the end of the file.
    qsizetype sectionEnd(qsizetype header) const;
    qsizetype findKey(qsizetype header, const QString& key) const;

    QStringList m_lines;
    QString m_lineBreak = QStringLiteral("\r\n");
};
