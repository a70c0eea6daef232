#include "SprWriter.h"

#include "DataModule.h"
#include "SprKinds.h"
#include "SprLookup.h"

namespace {

void run(Query& query, const QString& sql)
{
    query.close();
    query.setSql(sql);
    query.execSql();
}

} // namespace

int SprWriter::Insert(const SprKind& kind, const QString& name, int parentId)
{
    // The read-back of the new key belongs to the insert.
    Transaction transaction(m_data.ADOConnection);
    Query& q = m_data.ADOQuery;
    q.close();
    q.setSql(TMyData::MakeInsertSql(kind.insertTable, kind.insertFields(), QString()));
    m_data.SetParamString(q, kind.nameField(), name);
    if (!kind.parentLink.isEmpty())
        m_data.SetParamInteger(q, kind.parentLink, parentId);
    q.execSql();
    // The row just inserted, by its key: a name may exist more than once (under another parent
    // too), and the entry made current must be the new one, or a city added next would go
    // under another province.
    q.close();
    q.setSql(QStringLiteral(" select max(id%1) as id%1 from spr%1").arg(kind.kind));
    q.open();
    const int id = q.value(QStringLiteral("id") + kind.kind).toInt();
    q.close();
    transaction.commit();
    return id;
}

void SprWriter::Update(const SprKind& kind, int id, const QString& name)
{
    Transaction transaction(m_data.ADOConnection);
    Query& q = m_data.ADOQuery;
    q.close();
    q.setSql(TMyData::MakeUpdateSql(kind.updateTable, kind.updateField(), kind.updateTail()));
    m_data.SetParamString(q, kind.updateField(), name);
    m_data.SetParamInteger(q, kind.updateKeyParam(), id);
    q.execSql();
    transaction.commit();
}

void SprWriter::Delete(const SprKind& kind, int id)
{
    // A failure part way leaves the dictionaries as they were, not a half-deleted chain.
    Transaction transaction(m_data.ADOConnection);
    // A country's cascade walks its provinces on ADOQuery and deletes inside the walk on
    // ADOSubQuery; the shorter cascades run on ADOSubQuery alone.
    Query& query = kind.level == 0 ? m_data.ADOQuery : m_data.ADOSubQuery;
    if (kind.level + 1 < kSprLevels)
        deleteChildren(sprKind(kind.level + 1), id, query);
    run(query, QStringLiteral("delete from ") + kind.table() + QStringLiteral(" where ") + kind.keyField() +
                   QLatin1Char('=') + QString::number(id));
    transaction.commit();
}

void SprWriter::deleteChildren(const SprKind& kind, int parentId, Query& query)
{
    const QString condition =
        QStringLiteral(" where ") + kind.parentLink + QLatin1Char('=') + QString::number(parentId);
    if (kind.level + 1 < kSprLevels) {
        query.close();
        query.setSql(QStringLiteral("select * from ") + kind.table() + condition);
        query.open();
        if (query.recordCount() > 0) {
            query.first();
            while (!query.eof()) {
                const int child = m_data.GetFieldValue(query, kind.keyField()).toInt();
                deleteChildren(sprKind(kind.level + 1), child, m_data.ADOSubQuery);
                query.next();
            }
        }
    }
    run(query, QStringLiteral("delete from ") + kind.table() + condition);
}
