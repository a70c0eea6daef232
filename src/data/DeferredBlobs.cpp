/*
 * Rewrites a select so that its binary columns come back as NULL, and records for each one its
 * table, its source column and the result column holding its row's key, so the bytes can be
 * fetched later. It uses selectListTerms to find the character spans of the select list, and the
 * column metadata of an already prepared probe statement to learn where each result column comes
 * from. When any step cannot map a column, the plan falls back to the statement as given with no
 * deferred columns.
 */
#include "DeferredBlobs.h"

#include "JetTranslator.h"

#include <QStringList>
#include <sqlite3.h>

namespace {

QString quoted(const QString& name)
{
    // Wraps an identifier in double quotes and doubles any inner quote, so a"b becomes "a""b".
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

bool isIntegerColumn(sqlite3_stmt* stmt, int column)
{
    // An expression has no declared type, which gives null here; only columns declared with a type
    // starting INT, in any case such as integer, count.
    const char* type = sqlite3_column_decltype(stmt, column);
    return type && QByteArray(type).toUpper().startsWith("INT");
}

} // namespace

DeferredBlobPlan planDeferredBlobs(sqlite3* db, sqlite3_stmt* probe, const QString& sql, const QVector<bool>& binary)
{
    const int columns = int(binary.size());
    QHash<int, DeferredBlob> lazy;
    QString runSql = sql;
    // Binary columns are read on demand: the select list gets NULL in their
    // place and, where no key of their row is selected, a hidden key column.
    QVector<SqlSpan> terms;
    QHash<QString, int> hiddenKeyOf; // table -> hidden column index
    QStringList extraColumns;
    bool rewritable = selectListTerms(sql, &terms);
    int starTerms = 0;
    for (const SqlSpan& t : terms)
        starTerms += t.star ? 1 : 0;
    // With two or more stars, the number of columns each star covers cannot be known.
    if (rewritable && starTerms > 1)
        rewritable = false;
    QVector<int> termOfColumn;
    if (rewritable) {
        // Columns not accounted for by plain terms belong to the star: terms "id, *" with 5 result
        // columns give a star width of 4. A star must cover at least one column, and without a
        // star the term and column counts must agree.
        const int starWidth = columns - (int(terms.size()) - starTerms);
        if (starWidth < (starTerms ? 1 : 0) || (!starTerms && columns != terms.size()))
            rewritable = false;
        // termOfColumn[c] is the term that produces result column c; in the example above it reads
        // 0,1,1,1,1.
        for (int t = 0; rewritable && t < terms.size(); ++t)
            for (int k = 0; k < (terms[t].star ? starWidth : 1); ++k)
                termOfColumn.push_back(t);
    }
    QVector<QString> replacement(terms.size());
    for (int c = 0; rewritable && c < columns; ++c) {
        if (!binary[c])
            continue;
        // A binary column with no origin table and column is an expression, whose bytes cannot be
        // read again by key, so the whole plan is dropped.
        const char* table = sqlite3_column_table_name(probe, c);
        const char* origin = sqlite3_column_origin_name(probe, c);
        if (!table || !origin) {
            rewritable = false;
            break;
        }
        DeferredBlob blob{QString::fromUtf8(table), QString::fromUtf8(origin), -1};
        // Searches for a selected column of the same table that is an integer primary key, which
        // SQLite treats as the rowid; the first such column wins.
        for (int k = 0; k < columns; ++k) {
            const char* kt = sqlite3_column_table_name(probe, k);
            const char* ko = sqlite3_column_origin_name(probe, k);
            int primaryKey = 0;
            if (kt && ko && blob.table == QString::fromUtf8(kt) &&
                sqlite3_table_column_metadata(db, nullptr, kt, ko, nullptr, nullptr, nullptr, &primaryKey,
                                              nullptr) == SQLITE_OK &&
                primaryKey && isIntegerColumn(probe, k)) {
                blob.keyColumn = k;
                break;
            }
        }
        if (blob.keyColumn < 0) {
            // Otherwise one hidden rowid column per table is appended after the real columns and
            // shared by all of that table's binary columns. With 5 columns, the first hidden key
            // is result column 5 and the next one 6.
            auto it = hiddenKeyOf.find(blob.table);
            if (it == hiddenKeyOf.end()) {
                it = hiddenKeyOf.insert(blob.table, columns + int(extraColumns.size()));
                extraColumns.push_back(quoted(blob.table) + QLatin1String(".rowid"));
            }
            blob.keyColumn = it.value();
        }
        lazy.insert(c, blob);
    }
    if (rewritable && !lazy.isEmpty()) {
        // Rebuild the select list term by term; a star term is spelt out.
        QStringList parts;
        // Each term is rebuilt from its columns: a deferred column becomes NULL, a star's other
        // columns are spelt out as quoted table.column, and a plain term keeps its own text.
        for (int t = 0; t < terms.size(); ++t) {
            QStringList columnsOfTerm;
            bool touched = false;
            for (int c = 0; c < columns; ++c) {
                if (termOfColumn[c] != t)
                    continue;
                if (lazy.contains(c)) {
                    columnsOfTerm.push_back(QStringLiteral("NULL"));
                    touched = true;
                } else if (terms[t].star) {
                    const char* table = sqlite3_column_table_name(probe, c);
                    const char* origin = sqlite3_column_origin_name(probe, c);
                    if (!table || !origin) {
                        rewritable = false;
                        break;
                    }
                    columnsOfTerm.push_back(quoted(QString::fromUtf8(table)) + QLatin1Char('.') +
                                            quoted(QString::fromUtf8(origin)));
                } else {
                    columnsOfTerm.push_back(sql.mid(terms[t].begin, terms[t].end - terms[t].begin).trimmed());
                }
            }
            // A plain term with no deferred column keeps its original text, once.
            if (!touched && !terms[t].star)
                columnsOfTerm = QStringList{sql.mid(terms[t].begin, terms[t].end - terms[t].begin).trimmed()};
            parts.push_back(columnsOfTerm.join(QLatin1String(", ")));
        }
        parts += extraColumns;
        // The new list replaces the span from the first term's start to the last term's end, so
        // the select keyword and everything from "from" on stay as written.
        if (rewritable)
            runSql = sql.left(terms.first().begin) + QLatin1Char(' ') + parts.join(QLatin1String(", ")) +
                     QLatin1Char(' ') + sql.mid(terms.last().end);
    }
    // A rewrite that was abandoned returns no blobs, and runSql is then still the original text.
    if (!rewritable)
        lazy.clear();
    return DeferredBlobPlan{runSql, lazy};
}
