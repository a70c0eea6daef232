/*
 * Runs the writes of stamps and collection records on TMyData's ADOQuery. It builds insert or
 * update statements from the fixed column lists and binds each column by name. Each method that
 * uses ADOQuery closes it first, which drops any earlier result on it. The key of a newly inserted
 * row is read back with a separate select of the highest key. linkItemsCol runs on ADOCommand2
 * instead and leaves ADOQuery alone.
 */
#include "StampWriter.h"

#include "DataModule.h"

namespace {

// A comment handed over as text, for SetParamMemo.
class MemoText : public MemoHolder {
public:
    explicit MemoText(const QString& text) : m_text(text) {}
    QString memoText() const override { return m_text; }
    void setMemoText(const QString& crlfText) override { m_text = crlfText; }

private:
    QString m_text;
};

} // namespace

// The column names match the parameter names that the methods below bind, one SetParam call each.
const QString StampWriter::kStampColumns = QStringLiteral("lnkZavod,tText,tPhoto");
const QString StampWriter::kItemColumns = QStringLiteral("lnkKleimo,tDubl,tInCol,tOwner,mComment");

void StampWriter::writeStamp(Write kind, int stampId, int zavodId, const QString& text, const PictureHolder& photo)
{
    Query& q = m_data.ADOQuery;
    q.close();
    // An insert gets no where clause; an update also binds idKleimo, besides the three columns.
    if (kind == Write::Insert) {
        q.setSql(TMyData::MakeInsertSql(QStringLiteral("Kleima"), kStampColumns, QString()));
    } else {
        q.setSql(TMyData::MakeUpdateSql(QStringLiteral("Kleima"), kStampColumns,
                                        QStringLiteral("where idKleimo=:idKleimo")));
        m_data.SetParamInteger(q, QStringLiteral("idKleimo"), stampId);
    }
    m_data.SetParamInteger(q, QStringLiteral("lnkZavod"), zavodId);
    m_data.SetParamString(q, QStringLiteral("tText"), text);
    m_data.SetParamPhoto(q, QStringLiteral("tPhoto"), photo);
    q.execSql();
}

int StampWriter::lastStampKey()
{
    Query& q = m_data.ADOQuery;
    q.close();
    // The largest idKleimo comes first, so the key read is the highest in Kleima.
    q.setSql(QStringLiteral("select top 1 idKleimo from Kleima order by idKleimo desc"));
    q.open();
    const int key = m_data.GetFieldValue(q, QStringLiteral("idKleimo")).toInt();
    q.close();
    return key;
}

int StampWriter::SaveCollectionItem(int itemId, int stampId, bool inCollection, bool duplicate, const QString& comment)
{
    Query& q = m_data.ADOQuery;
    q.close();
    // Key 0 selects an insert; any other key updates that record, written into the where clause as
    // a number.
    if (itemId == 0)
        q.setSql(TMyData::MakeInsertSql(QStringLiteral("ItemsCol"), kItemColumns, QString()));
    else
        q.setSql(TMyData::MakeUpdateSql(QStringLiteral("ItemsCol"), kItemColumns,
                                        QStringLiteral("where idItem=") + QString::number(itemId)));
    m_data.SetParamInteger(q, QStringLiteral("lnkKleimo"), stampId);
    // The owner is always TMyData's current UserName, not an argument of the call.
    m_data.SetParamString(q, QStringLiteral("tOwner"), m_data.UserName);
    m_data.SetParamVariant(q, QStringLiteral("tDubl"), duplicate);
    m_data.SetParamVariant(q, QStringLiteral("tInCol"), inCollection);
    m_data.SetParamMemo(q, QStringLiteral("mComment"), MemoText(comment));
    q.execSql();

    // After an insert, the key returned is the largest idItem among this stamp's records: for
    // stamp 12 with records 40 and 55, it returns 55.
    if (itemId == 0) {
        q.close();
        q.setSql(QStringLiteral("select top 1 idItem from ItemsCol where lnkKleimo=") + QString::number(stampId) +
                 QStringLiteral(" order by idItem desc"));
        q.open();
        itemId = m_data.GetFieldValue(q, QStringLiteral("idItem")).toInt();
    }
    // Closed on both paths, so no result set stays open on ADOQuery.
    q.close();
    return itemId;
}

void StampWriter::linkItemsCol(int stampId, int itemId)
{
    // Both keys are integers, written into the command text as numbers.
    m_data.ADOCommand2.setCommandText(QStringLiteral("update Kleima set lnkItemsCol=") + QString::number(itemId) +
                                      QStringLiteral(" where idKleimo=") + QString::number(stampId));
    m_data.ADOCommand2.execute();
}
