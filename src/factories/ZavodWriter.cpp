/*
 * Writes and deletes factory rows through the data module's shared ADOQuery and ADOSubQuery, each
 * operation inside one Transaction on ADOConnection. SaveZavodRow builds an insert or an update
 * over kColumns and binds every column; on insert it reads back the largest idZavod as the new
 * key. DeleteZavod removes the collection records of each stamp, then the stamps, then the
 * factory. Both close the shared queries before reusing them, so the queries' earlier contents are
 * lost.
 */
#include "ZavodWriter.h"

#include "DataModule.h"

// Shared by the insert and the update; the parameter names bound below match these column names.
const QString ZavodWriter::kColumns =
    QStringLiteral("lnkStrana,lnkGubernia,lnkGorod,tAddress,tLName,tFName,tMName,mComment,tCode,dtCreated");

int ZavodWriter::SaveZavodRow(bool adding, int key, const ZavodRecord& record)
{
    // The row and the read-back of its key belong together.
    Transaction transaction(m_data.ADOConnection);
    Query& q = m_data.ADOQuery;
    q.close();
    if (adding) {
        q.setSql(TMyData::MakeInsertSql(QStringLiteral("Zavod"), kColumns, QString()));
    } else {
        q.setSql(TMyData::MakeUpdateSql(QStringLiteral("Zavod"), kColumns, QStringLiteral("where idZavod=:idZavod")));
        // Only the update binds idZavod, for its where clause.
        m_data.SetParamInteger(q, QStringLiteral("idZavod"), key);
    }
    m_data.SetParamInteger(q, QStringLiteral("lnkStrana"), record.lnkStrana);
    m_data.SetParamInteger(q, QStringLiteral("lnkGubernia"), record.lnkGubernia);
    m_data.SetParamInteger(q, QStringLiteral("lnkGorod"), record.lnkGorod);
    m_data.SetParamString(q, QStringLiteral("tAddress"), TMyData::SpaceIfEmpty(record.tAddress));
    m_data.SetParamString(q, QStringLiteral("tLName"), TMyData::SpaceIfEmpty(record.tLName));
    m_data.SetParamString(q, QStringLiteral("tFName"), TMyData::SpaceIfEmpty(record.tFName));
    m_data.SetParamString(q, QStringLiteral("tMName"), TMyData::SpaceIfEmpty(record.tMName));
    m_data.SetParamMemo(q, QStringLiteral("mComment"), *record.comment);
    // tCode is written as a single space on every save, whether inserting or updating.
    m_data.SetParamString(q, QStringLiteral("tCode"), QStringLiteral(" "));
    m_data.SetParamDateTime(QStringLiteral("dtCreated"), QDateTime::currentDateTime());
    q.execSql();

    if (adding) {
        q.close();
        // The new key is taken as the largest idZavod, read inside the same transaction as the
        // insert.
        q.setSql(QStringLiteral("select top 1 idZavod from Zavod order by idZavod desc"));
        q.open();
        key = q.value(QStringLiteral("idZavod")).toInt();
        q.close();
    }
    transaction.commit();
    return key;
}

void ZavodWriter::DeleteZavod(int key)
{
    // A failure part way leaves every record as it was, not a half-deleted factory.
    Transaction transaction(m_data.ADOConnection);
    const QString zavod = QString::number(key);
    Query& q = m_data.ADOQuery;
    Query& sub = m_data.ADOSubQuery;

    q.close();
    // The key is appended to the SQL text as a number rather than bound.
    q.setSql(QStringLiteral("select * from Kleima where lnkZavod=") + zavod);
    q.open();
    // Each stamp's collection records are deleted through ADOSubQuery, because ADOQuery is busy
    // walking the stamps.
    if (q.recordCount() > 0) {
        q.first();
        while (!q.eof()) {
            const int stamp = q.value(QStringLiteral("idKleimo")).toInt();
            sub.close();
            sub.setSql(QStringLiteral("delete from ItemsCol where lnkKleimo=") + QString::number(stamp));
            sub.execSql();
            q.next();
        }
    }
    q.close();
    // Each delete runs only after the rows that point at its table are gone: collection records,
    // then stamps, then the factory.
    q.setSql(QStringLiteral("delete from Kleima where lnkZavod=") + zavod);
    q.execSql();
    q.close();
    q.setSql(QStringLiteral("delete from Zavod where idZavod=") + zavod);
    q.execSql();
    transaction.commit();
}
