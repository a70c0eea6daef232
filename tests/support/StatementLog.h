#pragma once

#include "Connection.h"

#include <QStringList>
#include <sqlite3.h>

// Records every statement the program runs on its connection, as the engine
// receives it (after translation, parameters unexpanded, trailing line break
// dropped), savepoints included. Statements of triggers are left out.
class StatementLog {
public:
    explicit StatementLog(const Connection& connection) : m_db(connection.handle())
    {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &StatementLog::onStatement, this);
    }
    ~StatementLog() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;

    QStringList statements;

    void clear() { statements.clear(); }
    // The statements between the first savepoint and its release: one transaction's work.
    QStringList insideTransaction() const
    {
        QStringList inside;
        bool open = false;
        for (const QString& s : statements) {
            if (s.startsWith(QLatin1String("SAVEPOINT"))) {
                open = true;
            } else if (s.startsWith(QLatin1String("RELEASE")) || s.startsWith(QLatin1String("ROLLBACK"))) {
                if (open)
                    break;
            } else if (open) {
                inside << s;
            }
        }
        return inside;
    }
    // The statements after the last transaction ended (all of them when none ran).
    QStringList afterTransaction() const
    {
        for (qsizetype i = statements.size() - 1; i >= 0; --i)
            if (statements.at(i).startsWith(QLatin1String("RELEASE")))
                return statements.mid(i + 1);
        return statements;
    }

private:
    static int onStatement(unsigned type, void* context, void* statement, void* text)
    {
        const char* sql = static_cast<const char*>(text);
        if (type != SQLITE_TRACE_STMT || !sql || qstrncmp(sql, "--", 2) == 0)
            return 0;
        QString s = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
        while (s.endsWith(QLatin1Char('\n')) || s.endsWith(QLatin1Char('\r')))
            s.chop(1);
        static_cast<StatementLog*>(context)->statements << s;
        return 0;
    }

    sqlite3* m_db;
};
