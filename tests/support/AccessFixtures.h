#pragma once

// The Access catalogues of tests/import/fixtures and damaged variants of them.
// Header only and Qt Core only, so the import tests need no widgets.

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QtEndian>

#ifndef KLEIMA_ACCESS_FIXTURES
#error "KLEIMA_ACCESS_FIXTURES names the folder of the Access fixtures"
#endif

inline QString accessFixturePath(const QString& name)
{
    return QStringLiteral(KLEIMA_ACCESS_FIXTURES "/") + name;
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QByteArray sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The expected content of a fixture: every row of every table, as its maker read it.
inline QJsonObject expectedTables(const QString& version)
{
    const QByteArray json = fileBytes(accessFixturePath(QStringLiteral("expected-v%1.json").arg(version)));
    return QJsonDocument::fromJson(json).object().value(QStringLiteral("tables")).toObject();
}

inline QByteArray accessFixture(const QString& version)
{
    return fileBytes(accessFixturePath(QStringLiteral("catalogue-v%1.mdb").arg(version)));
}

// An Access file that must be refused, and a part of the reason its refusal must give.
struct DamagedAccessFile {
    QString name;
    QByteArray bytes;
    QString reason;
};

inline QList<DamagedAccessFile> damagedAccessFiles()
{
    constexpr int page = 4096;
    const QByteArray good = accessFixture(QStringLiteral("2000"));
    QList<DamagedAccessFile> files;
    if (good.isEmpty())
        return files;

    files.append({QStringLiteral("truncated at a page boundary"), good.left(good.size() / 2 / page * page),
                  QStringLiteral("повреждён")});
    files.append({QStringLiteral("truncated within a page"), good.left(good.size() / 2 + 100),
                  QStringLiteral("не кратна размеру страницы")});
    files.append({QStringLiteral("truncated to its first tables"), good.left(40 * page),
                  QStringLiteral("прочитано строк: 0 из 3")});

    QRandomGenerator random(20240611);
    const auto randomBytes = [&random](qsizetype size) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (char& c : bytes)
            c = char(random.bounded(256));
        return bytes;
    };
    files.append({QStringLiteral("random bytes behind an Access header"), good.left(20) + randomBytes(64 * page - 20),
                  QStringLiteral("повреждён")});
    files.append({QStringLiteral("random pages behind a real first page"), good.left(page) + randomBytes(64 * page),
                  QStringLiteral("повреждён")});

    // sprGorod's definition (page 30) points at its page map from offset 55;
    // pointed at another row, libmdb would read past the end of that map.
    QByteArray badMap = good;
    badMap[30 * page + 55] = char(0x70);
    files.append({QStringLiteral("a page map pointer to the wrong row"), badMap,
                  QStringLiteral("не читается карта страниц таблицы «sprGorod»")});

    // The catalogue names its tables once, in UTF-16: rename the stamps table.
    QByteArray renamed = good;
    const QByteArray kleima = QByteArray("K\0l\0e\0i\0m\0a\0", 12);
    const qsizetype at = renamed.indexOf(kleima);
    if (at >= 0 && renamed.indexOf(kleima, at + 1) < 0) {
        renamed[at + 10] = 'x';
        files.append({QStringLiteral("without the stamps table"), renamed, QStringLiteral("нет таблицы «Kleima»")});
    }
    return files;
}

// The v2000 fixture keeps sprStrana's rows on page 42: slots 0, 1 and 3 hold
// keys 1, 2 and 4, slots 2 and 4 the deleted keys 3 and 5 (flags 0xC000).
// These edits make copies of moved rows out of the deleted ones.
namespace access_pages {
constexpr int kPage = 4096;
constexpr int kStranaPage = 42;
constexpr int kRowCountOffset = 12;

inline int slotOffsetPosition(int slot)
{
    return kStranaPage * kPage + kRowCountOffset + 2 + 2 * slot;
}
inline quint16 slotWord(const QByteArray& file, int slot)
{
    return qFromLittleEndian<quint16>(file.constData() + slotOffsetPosition(slot));
}
inline void setSlotFlags(QByteArray& file, int slot, quint16 flags)
{
    const quint16 word = quint16((slotWord(file, slot) & 0x1fff) | flags);
    qToLittleEndian<quint16>(word, file.data() + slotOffsetPosition(slot));
}
inline int rowStart(const QByteArray& file, int slot)
{
    return kStranaPage * kPage + (slotWord(file, slot) & 0x1fff);
}
// The key is the first fixed column, after the row's column count.
inline void setRowKey(QByteArray& file, int slot, qint32 key)
{
    qToLittleEndian<qint32>(key, file.data() + rowStart(file, slot) + 2);
}
// A moved row's old place holds a pointer: row number in the low byte, page above.
inline void makePointer(QByteArray& file, int slot, int targetSlot)
{
    setSlotFlags(file, slot, 0x4000);
    qToLittleEndian<quint32>(quint32(kStranaPage) << 8 | quint32(targetSlot), file.data() + rowStart(file, slot));
}
inline bool looksAsExpected(const QByteArray& file)
{
    return file.size() > (kStranaPage + 1) * kPage && file.at(kStranaPage * kPage) == 1 &&
           qFromLittleEndian<quint16>(file.constData() + kStranaPage * kPage + kRowCountOffset) == 5 &&
           (slotWord(file, 2) & 0xc000) == 0xc000 && (slotWord(file, 4) & 0xc000) == 0xc000 &&
           (slotWord(file, 1) & 0xc000) == 0;
}
} // namespace access_pages
