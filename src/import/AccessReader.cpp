#include "AccessReader.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstring>

// glib first: mdbtools.h relies on it and is a C header.
#include <glib.h>
#include <mdbtools.h>

namespace {

constexpr int kRowOffsetMask = 0x1fff;
constexpr int kDeletedFlag = 0x8000;
constexpr int kPointerFlag = 0x4000;
constexpr size_t kMemoOverhead = MDB_MEMO_OVERHEAD;
// Memos are cut at the bind size: 1 MiB holds any memo typed in Access, and a
// longer one gets a bind size of its own, up to this.
constexpr size_t kDefaultBindSize = 1 << 20;
constexpr size_t kMaxBindSize = size_t(64) << 20;
// An OLE value is at most 1 GiB in Access; one claiming more is damage.
constexpr quint32 kMaxLongBinary = quint32(1) << 30;

MdbHandle* handle(void* p)
{
    return static_cast<MdbHandle*>(p);
}

QString tableLabel(const QString& name)
{
    return QStringLiteral("«%1»").arg(name);
}

// Row pointers are a row number in the low byte and a page number above it.
quint32 pageRow(quint32 page, quint32 row)
{
    return (page << 8) | (row & 0xff);
}

} // namespace

bool hasAccessHeader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(20);
    static const QByteArray magic("\x00\x01\x00\x00", 4);
    return head.size() == 20 && head.startsWith(magic) &&
           (head.mid(4, 16) == QByteArray("Standard Jet DB\0", 16) ||
            head.mid(4, 16) == QByteArray("Standard ACE DB\0", 16));
}

QString accessDateText(double dayCount)
{
    // Access's own range: 100-01-01 to 9999-12-31.
    if (!std::isfinite(dayCount) || dayCount < -657434.0 || dayCount >= 2958466.0)
        return {};
    const double whole = std::trunc(dayCount);
    qint64 days = qint64(whole);
    // Stored times are often a hair below the whole second they stand for.
    qint64 seconds = std::llround(std::fabs(dayCount - whole) * 86400.0);
    if (seconds >= 86400) { // rounded up to midnight: the next calendar day
        seconds -= 86400;
        days += 1;
    }
    const QDate date = QDate(1899, 12, 30).addDays(days);
    const QTime time = QTime(0, 0).addSecs(int(seconds));
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
}

struct AccessReader::Table {
    QString name;
    MdbTableDef* def = nullptr;
    std::vector<MdbColumn*> columns; // the columns asked for, in that order
    std::vector<int> columnIndex;    // their places in the row
    std::vector<MdbField> fields;
    QSet<quint32> pointerTargets; // rows reached through a moved row's pointer
    qint64 rowCount = 0;
    qint64 autoNumber = 0;
    qint64 rowsRead = 0;
    ~Table()
    {
        if (def)
            mdb_free_tabledef(def);
    }
};

void AccessReader::MdbHandleDeleter::operator()(void* p) const
{
    if (p)
        mdb_close(handle(p));
}

AccessReader::AccessReader(const QString& path) : m_path(path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        throw ImportError(QStringLiteral("Файл %1 не найден.").arg(path));
    m_fileSize = info.size();
    if (!hasAccessHeader(path))
        throw ImportError(QStringLiteral("Файл %1 не является базой данных Access.").arg(path));
    // Anything shorter than the catalogue's system pages cannot hold a table.
    if (m_fileSize < 4096 * 4)
        damaged(QStringLiteral("файл обрезан (%1 байт)").arg(m_fileSize));

    MdbHandle* mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!mdb)
        damaged(QStringLiteral("не читается его заголовок"));
    m_mdb.reset(mdb);
    if (m_fileSize % mdb->fmt->pg_size != 0)
        damaged(QStringLiteral("файл обрезан: его длина (%1 байт) не кратна размеру страницы").arg(m_fileSize));
    mdb_set_bind_size(mdb, kDefaultBindSize);
    m_chunk.resize(size_t(mdb->fmt->pg_size) * 2);

    if (!mdb_read_catalog(mdb, MDB_TABLE))
        damaged(QStringLiteral("не читается список таблиц"));
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        const auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && !mdb_is_system_table(const_cast<MdbCatalogEntry*>(entry)))
            m_tableNames << QString::fromUtf8(entry->object_name);
    }
}

AccessReader::~AccessReader()
{
    m_table.reset(); // before the handle it reads through
}

void AccessReader::damaged(const QString& what) const
{
    throw ImportError(QStringLiteral("Файл %1 повреждён: %2.").arg(m_path, what));
}

bool AccessReader::hasTable(const QString& name) const
{
    return m_tableNames.contains(name, Qt::CaseInsensitive);
}

void AccessReader::openTable(const QString& name, const QStringList& columns)
{
    m_table.reset();
    MdbHandle* mdb = handle(m_mdb.get());
    MdbCatalogEntry* entry = nullptr;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (e->object_type == MDB_TABLE && QString::fromUtf8(e->object_name).compare(name, Qt::CaseInsensitive) == 0)
            entry = e;
    }
    if (!entry)
        throw ImportError(QStringLiteral("В файле %1 нет таблицы %2.").arg(m_path, tableLabel(name)));
    const qint64 pageSize = mdb->fmt->pg_size;
    if (qint64(entry->table_pg) * pageSize >= m_fileSize)
        damaged(QStringLiteral("описание таблицы %1 лежит за концом файла").arg(tableLabel(name)));

    auto table = std::make_unique<Table>();
    table->name = name;
    table->def = mdb_read_table(entry);
    if (!table->def)
        damaged(QStringLiteral("не читается описание таблицы %1").arg(tableLabel(name)));
    if (!mdb_read_columns(table->def))
        damaged(QStringLiteral("не читаются столбцы таблицы %1").arg(tableLabel(name)));
    // libmdb walks the page map without checking it; a map too short for its
    // own kind would send it past the end of the map.
    const MdbTableDef* def = table->def;
    if (!def->usage_map || def->map_sz < 1 || (def->usage_map[0] == 0 && def->map_sz < 5))
        damaged(QStringLiteral("не читается карта страниц таблицы %1").arg(tableLabel(name)));
    table->rowCount = table->def->num_rows;
    // The AutoNumber counter follows the row count in the definition page;
    // libmdb reads the page but keeps no field for it.
    if (mdb_read_pg(mdb, entry->table_pg) != pageSize)
        damaged(QStringLiteral("не читается описание таблицы %1").arg(tableLabel(name)));
    table->autoNumber = qint32(mdb_get_int32(mdb->pg_buf, mdb->fmt->tab_num_rows_offset + 4));

    for (const QString& column : columns) {
        int found = -1;
        for (unsigned i = 0; i < table->def->num_cols; ++i) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->def->columns, i));
            if (QString::fromUtf8(col->name).compare(column, Qt::CaseInsensitive) == 0)
                found = int(i);
        }
        if (found < 0)
            throw ImportError(
                QStringLiteral("В таблице %1 файла %2 нет столбца «%3».").arg(tableLabel(name), m_path, column));
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->def->columns, found));
        switch (col->col_type) {
        case MDB_BOOL:
        case MDB_BYTE:
        case MDB_INT:
        case MDB_LONGINT:
        case MDB_FLOAT:
        case MDB_DOUBLE:
        case MDB_MONEY:
        case MDB_DATETIME:
        case MDB_TEXT:
        case MDB_MEMO:
        case MDB_OLE:
        case MDB_BINARY:
            break;
        default:
            throw ImportError(
                QStringLiteral("Столбец «%1» таблицы %2 файла %3 имеет тип, который каталог не хранит (%4).")
                    .arg(column, tableLabel(name), m_path)
                    .arg(col->col_type));
        }
        table->columns.push_back(col);
        table->columnIndex.push_back(found);
    }
    // The long binary column reads its value into this buffer, chunk by chunk.
    for (MdbColumn* col : table->columns)
        if (col->col_type == MDB_OLE)
            col->bind_ptr = m_chunk.data();
    table->fields.resize(table->def->num_cols);
    m_table = std::move(table);
    collectRowPointers();
    mdb_rewind_table(m_table->def);
}

qint64 AccessReader::declaredRowCount() const
{
    return m_table ? m_table->rowCount : 0;
}

qint64 AccessReader::autoNumberLast() const
{
    return m_table ? m_table->autoNumber : 0;
}

// A row that outgrew its page on an update is written elsewhere and its old
// place keeps a pointer to it. Knowing which rows the pointers reach tells a
// current copy from a stale one left behind by a second move.
void AccessReader::collectRowPointers()
{
    MdbHandle* mdb = handle(m_mdb.get());
    MdbTableDef* def = m_table->def;
    const int rco = mdb->fmt->row_count_offset;
    const int pageSize = int(mdb->fmt->pg_size);
    mdb_rewind_table(def);
    qint64 pages = 0;
    const qint64 maxPages = m_fileSize / pageSize;
    while (mdb_read_next_dpg(def)) {
        if (++pages > maxPages)
            damaged(QStringLiteral("страницы таблицы %1 идут по кругу").arg(tableLabel(m_table->name)));
        const int rows = mdb_get_int16(mdb->pg_buf, rco);
        for (int r = 0; r < rows && rco + 2 + r * 2 + 2 <= pageSize; ++r) {
            const int offset = mdb_get_int16(mdb->pg_buf, rco + 2 + r * 2);
            if ((offset & (kDeletedFlag | kPointerFlag)) != kPointerFlag)
                continue;
            const int start = offset & kRowOffsetMask;
            if (start + 4 <= pageSize)
                m_table->pointerTargets.insert(quint32(mdb_get_int32(mdb->pg_buf, start)));
        }
    }
}

bool AccessReader::nextRow(Row& row)
{
    if (!m_table)
        return false;
    MdbHandle* mdb = handle(m_mdb.get());
    MdbTableDef* def = m_table->def;
    // A damaged page chain could hand out the same rows for ever.
    if (m_table->rowsRead > m_table->rowCount + 1000000)
        damaged(QStringLiteral("строки таблицы %1 идут по кругу").arg(tableLabel(m_table->name)));
    if (!mdb_fetch_row(def))
        return false;
    ++m_table->rowsRead;

    // The bound values cannot tell an empty text from a null one: crack the
    // row again for its null flags and read each value from there.
    const unsigned rowNumber = def->cur_row - 1;
    int start = 0;
    size_t size = 0;
    if (mdb_find_row(mdb, int(rowNumber), &start, &size) != 0 || size == 0)
        damaged(QStringLiteral("не читается строка таблицы %1").arg(tableLabel(m_table->name)));
    const int flags = start & ~kRowOffsetMask;
    if (mdb_crack_row(def, start & kRowOffsetMask, size, m_table->fields.data()) < 0)
        damaged(QStringLiteral("не разбирается строка таблицы %1").arg(tableLabel(m_table->name)));
    row.currency = m_table->pointerTargets.contains(pageRow(def->cur_phys_pg, rowNumber)) ? 2
                   : (flags & kDeletedFlag)                                               ? 0
                                                                                          : 1;

    row.values.clear();
    for (size_t i = 0; i < m_table->columns.size(); ++i)
        row.values.append(readValue(int(i), &m_table->fields[size_t(m_table->columnIndex[i])]));
    return true;
}

QVariant AccessReader::readValue(int index, const void* fieldPtr)
{
    MdbHandle* mdb = handle(m_mdb.get());
    MdbColumn* col = m_table->columns[size_t(index)];
    const auto* field = static_cast<const MdbField*>(fieldPtr);
    const auto bad = [&](const QString& what) {
        damaged(QStringLiteral("таблица %1, столбец «%2»: %3")
                    .arg(tableLabel(m_table->name), QString::fromUtf8(col->name), what));
    };
    // Yes/no lives in the null flags themselves: set is yes.
    if (col->col_type == MDB_BOOL)
        return QVariant(qint64(field->is_null ? 0 : 1));
    if (field->is_null)
        return QVariant();
    const int start = field->start;
    const int size = field->siz;
    const int pageSize = int(mdb->fmt->pg_size);
    if (start < 0 || size < 0 || start + size > pageSize)
        bad(QStringLiteral("значение выходит за страницу"));
    const auto fixed = [&](int expected) {
        if (size != expected)
            bad(QStringLiteral("неверная длина значения (%1 байт)").arg(size));
    };

    switch (col->col_type) {
    case MDB_BYTE:
        fixed(1);
        return QVariant(qint64(mdb_get_byte(mdb->pg_buf, start)));
    case MDB_INT:
        fixed(2);
        return QVariant(qint64(qint16(mdb_get_int16(mdb->pg_buf, start))));
    case MDB_LONGINT:
        fixed(4);
        return QVariant(qint64(qint32(mdb_get_int32(mdb->pg_buf, start))));
    case MDB_FLOAT:
        fixed(4);
        return QVariant(double(mdb_get_single(mdb->pg_buf, start)));
    case MDB_DOUBLE:
        fixed(8);
        return QVariant(mdb_get_double(mdb->pg_buf, start));
    case MDB_DATETIME: {
        fixed(8);
        const double days = mdb_get_double(mdb->pg_buf, start);
        const QString text = accessDateText(days);
        if (text.isNull())
            bad(QStringLiteral("дата вне допустимого диапазона (%1)").arg(days));
        return QVariant(text);
    }
    case MDB_TEXT:
    case MDB_MONEY:
    case MDB_MEMO: {
        if (size == 0)
            return QVariant(QString(QLatin1String(""))); // an empty text, not a missing one
        size_t bindSize = kDefaultBindSize;
        bool onOtherPages = false;
        if (col->col_type == MDB_MEMO) {
            if (size_t(size) < kMemoOverhead)
                bad(QStringLiteral("неполный заголовок длинного текста"));
            const quint32 header = quint32(mdb_get_int32(mdb->pg_buf, start));
            const quint32 kind = header & 0xc0000000u;
            const quint32 length = kind ? (header & 0x00ffffffu) : header;
            if (kind == 0xc0000000u || length >= 0x01000000u)
                bad(QStringLiteral("неверный заголовок длинного текста"));
            if (length == 0)
                return QVariant(QString(QLatin1String("")));
            onOtherPages = kind != 0x80000000u;
            // UTF-8 takes at most three bytes for each stored byte.
            bindSize = std::clamp(size_t(length) * 3 + 1024, kDefaultBindSize, kMaxBindSize);
        }
        mdb_set_bind_size(mdb, bindSize);
        gchar* text = mdb_col_to_string(mdb, mdb->pg_buf, start, col->col_type, size);
        mdb_set_bind_size(mdb, kDefaultBindSize);
        if (!text)
            bad(QStringLiteral("не читается текст"));
        const size_t length = strlen(text);
        QString value = QString::fromUtf8(text, qsizetype(length));
        g_free(text);
        // libmdb gives "" when it cannot follow a memo's pages, and cuts at the bind size.
        if (onOtherPages && length == 0)
            bad(QStringLiteral("не читаются страницы длинного текста"));
        if (length + 4 >= bindSize)
            bad(QStringLiteral("текст длиннее допустимого"));
        return QVariant(value);
    }
    case MDB_OLE:
    case MDB_BINARY:
        return QVariant(readLongBinary(index, fieldPtr));
    default:
        break;
    }
    bad(QStringLiteral("тип не поддерживается"));
    return {};
}

// Chunk by chunk, never more than the value's stored length: a damaged length
// or page chain ends in an error, not in a runaway allocation.
QByteArray AccessReader::readLongBinary(int index, const void* fieldPtr)
{
    MdbHandle* mdb = handle(m_mdb.get());
    MdbColumn* col = m_table->columns[size_t(index)];
    const auto* field = static_cast<const MdbField*>(fieldPtr);
    const auto bad = [&](const QString& what) {
        damaged(QStringLiteral("таблица %1, столбец «%2»: %3")
                    .arg(tableLabel(m_table->name), QString::fromUtf8(col->name), what));
    };
    const int size = field->siz;
    if (col->col_type == MDB_BINARY)
        return QByteArray(reinterpret_cast<const char*>(mdb->pg_buf) + field->start, size);
    if (size == 0)
        return QByteArray(""); // an empty value, not a missing one
    if (size_t(size) < kMemoOverhead)
        bad(QStringLiteral("неполный заголовок двоичного значения"));

    char header[kMemoOverhead];
    std::memcpy(header, mdb->pg_buf + field->start, kMemoOverhead);
    const quint32 word = quint32(mdb_get_int32(header, 0));
    const quint32 kind = word & 0xc0000000u;
    quint32 declared = 0;
    if (kind == 0x80000000u)
        declared = quint32(size) - quint32(kMemoOverhead); // held in the row itself
    else if (kind == 0x40000000u)
        declared = word & 0x00ffffffu;
    else if (kind == 0)
        declared = word;
    else
        bad(QStringLiteral("неверный заголовок двоичного значения"));
    if (declared > kMaxLongBinary || qint64(declared) > m_fileSize)
        bad(QStringLiteral("длина двоичного значения больше файла (%1 байт)").arg(declared));
    if (declared == 0)
        return QByteArray("");

    // libmdb reads from the row's place, which the fetch has just set.
    col->cur_value_start = field->start;
    col->cur_value_len = size;
    col->bind_ptr = m_chunk.data();
    QByteArray value;
    value.reserve(qsizetype(declared));
    size_t got = mdb_ole_read(mdb, col, header, m_chunk.size());
    while (got > 0) {
        if (quint64(value.size()) + got > declared)
            bad(QStringLiteral("двоичное значение длиннее записанной длины %1").arg(declared));
        value.append(m_chunk.data(), qsizetype(got));
        if (quint32(value.size()) == declared)
            break;
        got = mdb_ole_read_next(mdb, col, header);
    }
    if (quint32(value.size()) != declared)
        bad(QStringLiteral("прочитано %1 байт двоичного значения из %2").arg(value.size()).arg(declared));
    return value;
}
