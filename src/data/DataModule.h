#pragma once

#include "Connection.h"
#include "DataSource.h"
#include "Picture.h"
#include "Query.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

// The data module: the one connection, every dataset, command and data source
// the windows use, the registered user's name, and the operations through
// which every editor builds statements, binds parameters and moves memo texts
// and photographs. Nothing here knows about widgets.
class TMyData : public QObject {
    Q_OBJECT
public:
    explicit TMyData(QObject* parent = nullptr);
    ~TMyData() override;

    Connection ADOConnection;
    Query ADOQuery;
    Query ADOSubQuery;
    Command ADOCommand;
    Command ADOCommand2;
    Query ADOKleima;
    Query ADOZavod;
    Query ADOStrana;
    Query ADOGubernia;
    Query ADOGorod;
    Query ADOZavodKleima;
    Query ADOQueryStat1;
    Query ADOQueryStat2;

    DataSource DSKleima;
    DataSource DSZavod;
    DataSource DSStat1;
    DataSource DSStat2;
    DataSource DSStrana;
    DataSource DSGubernia;
    DataSource DSGorod;

    QString UserName;

    // Statement builders, byte for byte as the editors expect them.
    static QString MakeInsertSql(const QString& table, const QString& fieldList, const QString& tail);
    static QString MakeUpdateSql(const QString& table, const QString& fieldList, const QString& whereTail);
    static QString SpaceIfEmpty(const QString& text);

    // Parameters of a query's current statement; a missing name throws DbError.
    void SetParamVariant(Query& query, const QString& name, const QVariant& value);
    void SetParamString(Query& query, const QString& name, const QString& text);
    void SetParamInteger(Query& query, const QString& name, qint32 value);
    // On ADOQuery; the value is a day count since 1899-12-30 (fraction = time of day).
    void SetParamDateTime(const QString& name, double dayCount);
    void SetParamDateTime(const QString& name, const QDateTime& value);
    void SetParamMemo(Query& query, const QString& name, const MemoHolder& edit);
    void SetParamPhoto(Query& query, const QString& name, const PictureHolder& image);

    // Field reads on the current row; null gives empty text.
    QString GetFieldText(const Query& dataSet, const QString& field) const;
    QVariant GetFieldValue(const Query& dataSet, const QString& field) const;
    // The field's bytes: a long field's content, otherwise its text (UTF-8).
    QByteArray GetBlobStream(const Query& dataSet, const QString& field) const;

    // The control takes the stored bytes unchanged. Bytes that are not a
    // picture stay in the control (so a later save keeps them) and then throw
    // DbError; a null or empty value gives an empty picture.
    void LoadPhoto(const Query& dataSet, const QString& field, PictureHolder& image) const;
    // The control takes the file's bytes unchanged. A file that cannot be read, is empty, too
    // large, or is not a whole picture leaves the control as it was and throws PhotoError with
    // a message that names the file and says what is wrong with it.
    void LoadPictureFile(const QString& fileName, PictureHolder& image) const;
    // The same checks, without a control: the picture to show, or PhotoError.
    static Picture readPictureFile(const QString& fileName);
    // Larger files are refused: no photograph of a stamp comes near it, and the catalogue keeps every byte.
    static constexpr qint64 kLargestPictureFile = 50 * 1024 * 1024;
    // Lone CR or LF become CR LF.
    void LoadMemo(const Query& dataSet, const QString& field, MemoHolder& edit) const;

    // Conversions shared with tests.
    static QString toCrLf(const QString& text);
    static double toDayCount(const QDateTime& value);
    static QDateTime fromDayCount(double dayCount);
};
