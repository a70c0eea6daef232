/*
 * Looks up and adds place-dictionary entries by building each statement from the kind word, so one
 * set of methods serves countries, provinces and cities. Every method reuses the data module's
 * single ADOQuery. It closes the query, replaces its statement, binds the value as the IDVALUE
 * parameter and runs it. A caller therefore cannot count on that query keeping any earlier
 * contents across these calls.
 */
#include "SprLookup.h"

#include "DataModule.h"

int SprLookup::GetSprId(const QString& kind, const QString& name)
{
    Query& q = m_data.ADOQuery;
    q.close();
    q.clearSql();
    q.addSql(QStringLiteral(" select id") + kind + QStringLiteral(" from spr") + kind + QStringLiteral(" where t") +
             kind + QStringLiteral("=:IDVALUE"));
    m_data.SetParamString(q, QStringLiteral("IDVALUE"), name);
    q.open();
    // No matching row gives 0, which callers can test as "no such entry".
    if (q.recordCount() == 0)
        return 0;
    // Only the first row counts when several entries share the name.
    q.first();
    return q.value(QStringLiteral("id") + kind).toInt();
}

QString SprLookup::GetSprName(const QString& kind, int id)
{
    Query& q = m_data.ADOQuery;
    q.close();
    q.clearSql();
    q.addSql(QStringLiteral(" select t") + kind + QStringLiteral(" from spr") + kind + QStringLiteral(" where id") +
             kind + QStringLiteral("=:IDVALUE"));
    m_data.SetParamInteger(q, QStringLiteral("IDVALUE"), id);
    q.open();
    // The not-found case gives an empty string rather than a null one.
    if (q.recordCount() == 0)
        return QString(QLatin1String(""));
    q.first();
    return m_data.GetFieldText(q, QStringLiteral("t") + kind);
}

int SprLookup::AddSprValue(const QString& kind, const QString& name, const QString& parentColumn,
                           const QString& parentValue)
{
    Query& q = m_data.ADOQuery;
    q.close();
    // Countries have no parent column, so their insert binds the name alone.
    const QString sql = parentColumn.isEmpty()
                            ? QStringLiteral("insert into spr") + kind + QStringLiteral(" (t") + kind +
                                  QStringLiteral(") VALUES (:IDVALUE)")
                            : QStringLiteral("insert into spr") + kind + QStringLiteral(" (t") + kind +
                                  QLatin1Char(',') + parentColumn + QStringLiteral(") VALUES (:IDVALUE,:IDPARENTVALUE)");
    q.clearSql();
    q.addSql(sql);
    m_data.SetParamString(q, QStringLiteral("IDVALUE"), name);
    if (!parentColumn.isEmpty())
        m_data.SetParamString(q, QStringLiteral("IDPARENTVALUE"), parentValue);
    q.execSql();
    // The key is read back by name, so a name already present returns the older entry's
    // identifier. The query is left open on that lookup.
    return GetSprId(kind, name);
}
