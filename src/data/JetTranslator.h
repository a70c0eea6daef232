#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// Turns a statement written in the Access (Jet) dialect into SQLite's:
//  - "select top N ..."          -> "select ... limit N"
//  - "delete * from"             -> "delete from"
//  - '+' between operands        -> '||' (keeps null propagation)
//  - GROUP BY / ORDER BY terms that are expressions, not plain columns,
//    get the text collation so "Иванов" and "иванов" group together.
// Quoted literals and :NAME parameters are left exactly as they are; bound
// values never move into the text.
QString translateJetSql(const QString& jetSql);

// The :NAME parameters of a statement in order of first appearance, each
// once (names compare without regard to case); literals are skipped.
QStringList jetParameterNames(const QString& sql);

// A term of a select list, as character offsets into the statement; star
// marks "*" and "table.*".
struct SqlSpan {
    qsizetype begin;
    qsizetype end;
    bool star;
};

// The top-level terms of the statement's first select list. False when the
// statement has no such list that can be read safely.
bool selectListTerms(const QString& sql, QVector<SqlSpan>* terms);
