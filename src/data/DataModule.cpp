/*
 * Holds the shared connection, the named queries and data sources, and the helpers the editors use
 * to build insert and update statements, bind parameters and read fields. The constructor gives
 * each list query its fixed statement and assembles the two statistics queries. The statement
 * builders yield text with ':name' placeholders that the SetParam helpers then fill, and the field
 * readers turn a null field into empty text. Photos and memos pass through checks and CR LF
 * normalisation, and day counts convert to and from dates through one fixed day zero.
 */
#include "DataModule.h"

#include "DbError.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace {

// Built once on first use and shared; the conversions below use only its date, so its UTC spec
// never reaches a result.
const QDateTime& dayZero()
{
    // Wall-clock arithmetic: UTC has no daylight-saving jumps.
    static const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    return zero;
}

} // namespace

// Members are initialised in declaration order, and the header declares ADOConnection first and
// the data sources after the queries, so each query gets a constructed connection and each data
// source a constructed query.
TMyData::TMyData(QObject* parent)
    : QObject(parent),
      ADOQuery(ADOConnection),
      ADOSubQuery(ADOConnection),
      ADOCommand(ADOConnection),
      ADOCommand2(ADOConnection),
      ADOKleima(ADOConnection, QStringLiteral("select * from itemscol")),
      ADOZavod(ADOConnection, QStringLiteral("select * from Zavod;")),
      ADOStrana(ADOConnection, QStringLiteral("select idStrana,tStrana from sprStrana")),
      ADOGubernia(ADOConnection, QStringLiteral("select * from sprGubernia order by tGubernia asc")),
      ADOGorod(ADOConnection, QStringLiteral("select * from sprGorod order by tGorod asc")),
      ADOZavodKleima(ADOConnection, QStringLiteral("select * from Kleima where 0=0;")),
      ADOQueryStat1(ADOConnection),
      ADOQueryStat2(ADOConnection),
      DSKleima(ADOKleima),
      DSZavod(ADOZavod),
      DSStat1(ADOQueryStat1),
      DSStat2(ADOQueryStat2),
      DSStrana(ADOStrana),
      DSGubernia(ADOGubernia),
      DSGorod(ADOGorod)
{
    ADOQuery.setObjectName(QStringLiteral("ADOQuery"));
    ADOSubQuery.setObjectName(QStringLiteral("ADOSubQuery"));
    ADOKleima.setObjectName(QStringLiteral("ADOKleima"));
    ADOZavod.setObjectName(QStringLiteral("ADOZavod"));
    ADOStrana.setObjectName(QStringLiteral("ADOStrana"));
    ADOGubernia.setObjectName(QStringLiteral("ADOGubernia"));
    ADOGorod.setObjectName(QStringLiteral("ADOGorod"));
    ADOZavodKleima.setObjectName(QStringLiteral("ADOZavodKleima"));
    ADOQueryStat1.setObjectName(QStringLiteral("ADOQueryStat1"));
    ADOQueryStat2.setObjectName(QStringLiteral("ADOQueryStat2"));

    // Each statistics query is built from two pieces: Stat1 counts Kleima rows per
    // sprGubernia.tGubernia, and Stat2 counts them per the three-part Zavod name. The LEFT JOINs
    // keep Kleima rows that have no matching zavod, and those rows group under a null name.
    ADOQueryStat1.addSql(QStringLiteral("SELECT count(Kleima.idkleimo)as tCnt, sprGubernia.tGubernia"));
    ADOQueryStat1.addSql(QStringLiteral("FROM (Kleima LEFT JOIN zavod ON Kleima.lnkZavod=zavod.idZavod) LEFT JOIN "
                                        "sprGubernia ON sprGubernia.idGubernia=zavod.lnkGubernia group by "
                                        "sprGubernia.tGubernia ;"));
    ADOQueryStat2.addSql(QStringLiteral("SELECT count(Kleima.idkleimo)as tCnt, (Zavod.tLname + ' '+Zavod.tFname+' "
                                        "'+Zavod.tMname) as tZavod"));
    ADOQueryStat2.addSql(QStringLiteral("FROM Kleima LEFT JOIN zavod ON Kleima.lnkZavod=zavod.idZavod group by "
                                        "(Zavod.tLname + ' '+Zavod.tFname+' '+Zavod.tMname) ;"));
}

TMyData::~TMyData() = default;

QString TMyData::MakeInsertSql(const QString& table, const QString& fieldList, const QString& tail)
{
    // A trailing comma is appended so the loop finds every field, the last one included, before a
    // comma. Each piece adds ',field' and ',:field'. Example: table Zavod, fields "tLname,tFname"
    // and tail ";" give "insert into Zavod (tLname,tFname) VALUES (:tLname,:tFname);".
    QString list = fieldList + QLatin1Char(',');
    QString columns;
    QString values;
    qsizetype comma;
    while ((comma = list.indexOf(QLatin1Char(','))) >= 0) {
        const QString field = list.left(comma);
        columns += QLatin1Char(',') + field;
        values += QLatin1String(",:") + field;
        list.remove(0, comma + 1);
    }
    // Cuts the comma the loop put before the first field; an empty field list still yields one
    // empty field, giving "()" and ":".
    columns.remove(0, 1);
    values.remove(0, 1);
    return QLatin1String("insert into ") + table + QLatin1Char(' ') + QLatin1Char('(') + columns +
           QLatin1String(") VALUES (") + values + QLatin1Char(')') + tail;
}

QString TMyData::MakeUpdateSql(const QString& table, const QString& fieldList, const QString& whereTail)
{
    // Splits the fields the same way as MakeInsertSql, and each field adds ',field=:field ' with a
    // trailing space. Example: fields "a,b" and tail "where id=:id" give "update T set  a=:a ,b=:b
    // where id=:id", doubled spaces included.
    QString list = fieldList + QLatin1Char(',');
    QString assignments;
    qsizetype comma;
    while ((comma = list.indexOf(QLatin1Char(','))) >= 0) {
        const QString field = list.left(comma);
        assignments += QLatin1Char(',') + field + QLatin1String("=:") + field + QLatin1Char(' ');
        list.remove(0, comma + 1);
    }
    assignments.remove(0, 1);
    return QLatin1String("update ") + table + QLatin1String(" set ") + QLatin1Char(' ') + assignments +
           QLatin1Char(' ') + whereTail;
}

QString TMyData::SpaceIfEmpty(const QString& text)
{
    return text.isEmpty() ? QStringLiteral(" ") : text;
}

void TMyData::SetParamVariant(Query& query, const QString& name, const QVariant& value)
{
    query.setParameter(name, value);
}

void TMyData::SetParamString(Query& query, const QString& name, const QString& text)
{
    // An empty text stays an empty text, never NULL.
    query.setParameter(name, QVariant(text.isNull() ? QString(QLatin1String("")) : text));
}

void TMyData::SetParamInteger(Query& query, const QString& name, qint32 value)
{
    query.setParameter(name, QVariant(qlonglong(value)));
}

// Converts the day count first, so 2.5 binds as "1900-01-01 12:00:00". This overload binds on
// ADOQuery, not on a query the caller passes.
void TMyData::SetParamDateTime(const QString& name, double dayCount)
{
    SetParamDateTime(name, fromDayCount(dayCount));
}

void TMyData::SetParamDateTime(const QString& name, const QDateTime& value)
{
    // Bound as text to the second, so the value's milliseconds are dropped.
    ADOQuery.setParameter(name, QVariant(value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
}

void TMyData::SetParamMemo(Query& query, const QString& name, const MemoHolder& edit)
{
    // The memo is stored with CR LF line ends, the same form that LoadMemo gives back.
    query.setParameter(name, QVariant(toCrLf(edit.memoText())));
}

void TMyData::SetParamPhoto(Query& query, const QString& name, const PictureHolder& image)
{
    // The bytes the control was given, unchanged; a control without a picture
    // stores an empty photograph rather than failing the save.
    const QByteArray bytes = image.picture().bytes();
    query.setParameter(name, QVariant(bytes.isNull() ? QByteArray("") : bytes));
}

QString TMyData::GetFieldText(const Query& dataSet, const QString& field) const
{
    const QVariant v = dataSet.value(field);
    if (v.isNull())
        return QString(QLatin1String(""));
    // Picks the text by the value's type: a bool gives True or False, a double gives up to 15
    // significant digits so 0.1 reads "0.1", a byte array is decoded as UTF-8, and any other type
    // goes through QVariant::toString.
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

QVariant TMyData::GetFieldValue(const Query& dataSet, const QString& field) const
{
    const QVariant v = dataSet.value(field);
    // Callers never receive a null variant: a null field comes back as an empty string variant,
    // whatever the column's type.
    return v.isNull() ? QVariant(QString(QLatin1String(""))) : v;
}

QByteArray TMyData::GetBlobStream(const Query& dataSet, const QString& field) const
{
    const QVariant v = dataSet.value(field);
    if (v.isNull())
        return QByteArray("");
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    // Any value that is not a byte array goes through GetFieldText, so an integer 42 gives the two
    // bytes "42" and a bool gives "True".
    return GetFieldText(dataSet, field).toUtf8();
}

void TMyData::LoadPhoto(const Query& dataSet, const QString& field, PictureHolder& image) const
{
    const Picture picture = Picture::fromBytes(GetBlobStream(dataSet, field));
    // The picture reaches the control before the check, so undecodable bytes stay there and a
    // later save writes them back unchanged; an empty picture skips the check.
    image.setPicture(picture);
    if (!picture.isEmpty() && !picture.isDecodable())
        throw PhotoError(picture.errorString());
}

void TMyData::LoadPictureFile(const QString& fileName, PictureHolder& image) const
{
    image.setPicture(readPictureFile(fileName));
}

Picture TMyData::readPictureFile(const QString& fileName)
{
    // The checks run cheapest first: open, size, read, empty, header, then a small trial decode.
    // Each failure throws PhotoError with only the file's base name, not its path.
    const QString name = QFileInfo(fileName).fileName();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw PhotoError(QStringLiteral("Не удалось открыть файл «%1»: %2").arg(name, file.errorString()));
    // The size is checked before any read. The message rounds megabytes down, so a 60.9 MB file
    // reports 60 against the limit of 50.
    if (file.size() > kLargestPictureFile)
        throw PhotoError(QStringLiteral("Файл «%1» слишком велик для фотографии (%2 МБ, можно не больше %3 МБ).")
                             .arg(name)
                             .arg(file.size() / (1024 * 1024))
                             .arg(kLargestPictureFile / (1024 * 1024)));
    // Reads at most one byte past the limit, so the read stays bounded even if the file grew after
    // the size check.
    const QByteArray bytes = file.read(kLargestPictureFile + 1);
    if (file.error() != QFileDevice::NoError)
        throw PhotoError(QStringLiteral("Не удалось прочитать файл «%1»: %2").arg(name, file.errorString()));
    // Zero bytes means there is no picture; a failed read was already reported by the check above.
    if (bytes.isEmpty())
        throw PhotoError(QStringLiteral("Файл «%1» пуст: в нём нет изображения.").arg(name));
    const Picture picture = Picture::fromBytes(bytes);
    if (!picture.isDecodable())
        throw PhotoError(QStringLiteral("Файл «%1» не является изображением или повреждён (%2).")
                             .arg(name, picture.errorString()));
    // A sound header over a broken body is bad data too: try the pixels, small and cheap
    // (JPEG decodes at an eighth), before the control gives up the picture it shows.
    QString error;
    if (picture.decode(QSize(64, 64), &error).isNull())
        throw PhotoError(QStringLiteral("Изображение в файле «%1» повреждено или слишком велико (%2).").arg(name, error));
    return picture;
}

void TMyData::LoadMemo(const Query& dataSet, const QString& field, MemoHolder& edit) const
{
    // The long field's bytes are read as UTF-8 and normalised to CR LF before the control gets
    // them.
    edit.setMemoText(toCrLf(QString::fromUtf8(GetBlobStream(dataSet, field))));
}

QString TMyData::toCrLf(const QString& text)
{
    QString result = text;
    // Order matters: CR LF pairs are folded to LF first, so the last step does not turn them into
    // CR CR LF. Example: "a\r\nb\rc\n" gives "a\r\nb\r\nc\r\n".
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    result.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return result;
}

// The whole part counts days from 1899-12-30, the fraction's size is the time of
// day, also before that day: -1.25 is 1899-12-29 06:00, not 18:00.
double TMyData::toDayCount(const QDateTime& value)
{
    // daysTo counts calendar days from day zero, so 1900-01-01 is 2. At 12:00 the fraction is
    // 43200000 / 86400000 = 0.5, giving 2.5. For a negative day the fraction is subtracted, so its
    // size stays the time of day.
    const qint64 days = dayZero().date().daysTo(value.date());
    const double time = double(value.time().msecsSinceStartOfDay()) / 86400000.0;
    return days < 0 ? double(days) - time : double(days) + time;
}

QDateTime TMyData::fromDayCount(double dayCount)
{
    // trunc rounds toward zero, so for either sign the whole part is the day and the absolute
    // fraction is the time. Example: -1.25 gives day -1 and 0.25 * 86400000 = 21600000 ms, which
    // is 06:00.
    const double whole = std::trunc(dayCount);
    qint64 days = qint64(whole);
    qint64 ms = std::llround(std::fabs(dayCount - whole) * 86400000.0);
    if (ms >= 86400000) { // rounded up to midnight: the next calendar day, before day zero too
        // Example: 2.9999999999 rounds to 86400000 ms and becomes day 3 at 00:00 instead of an
        // out-of-range time.
        ms -= 86400000;
        days += 1;
    }
    // Built without a time spec, so Qt takes the result as local time.
    return QDateTime(dayZero().date().addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)));
}
