/*
 * Builds the stamp list's SELECT as a list of text lines: the fixed column list and joins, then
 * one condition for each filter in force, with " and " between conditions, so the statement can be
 * compared line by line. build() does this without touching a query. appendTo() hands the lines to
 * a query and binds the owner's surname and the search text by name, so typed text never enters
 * the statement itself. Place filters become numeric identifiers through the lookup given at
 * construction.
 */
#include "StampListSql.h"

#include "ChoiceListFill.h"
#include "DataModule.h"

namespace {

// The fixed lines always end on " where ", so build() must always follow them with at least one
// condition.
const char* const kFixedLines[] = {
    "SELECT Kleima.lnkZavod,Kleima.idKleimo,Kleima.tCode,Kleima.tText,Kleima.tPhoto,",
    "ItemsCol.lnkKleimo,ItemsCol.tDubl,ItemsCol.tSource,ItemsCol.tOwner,ItemsCol.tInCol,ItemsCol.mComment,"
    "ItemsCol.idItem, ",
    "Zavod.lnkStrana,Zavod.lnkGubernia,Zavod.lnkGorod,Zavod.tAddress,Zavod.tLName,Zavod.tFName,Zavod.tMName,"
    "Zavod.idZavod ",
    "FROM (ItemsCol left join Kleima on Kleima.idKleimo=ItemsCol.lnkKleimo) ",
    "left join Zavod on Kleima.lnkZavod=Zavod.idZavod ",
    " where ",
};

} // namespace

StampListSql::Statement StampListSql::build(const Filters& filters) const
{
    Statement statement;
    for (const char* line : kFixedLines)
        statement.lines << QString::fromUtf8(line);

    // Tracks whether a condition is already written, so " and " goes only between conditions: a
    // country and a town filter give " lnkStrana=7", " and ", " lnkGorod=3".
    bool conditionWritten = false;
    const auto addCondition = [&](const QString& line) {
        if (conditionWritten)
            statement.lines << QStringLiteral(" and ");
        statement.lines << line;
        conditionWritten = true;
    };
    const auto addPlace = [&](const FilterChoice& choice, const QString& kind) {
        // Index 0 ("Все") or -1 (no entry) leaves the list unnarrowed.
        if (choice.index <= 0)
            return;
        // A name gone from the dictionary restricts nothing.
        const int id = m_lookup(kind, choice.text);
        if (id > 0)
            addCondition(QStringLiteral(" lnk") + kind + QLatin1Char('=') + QString::number(id));
    };

    addPlace(filters.strana, QStringLiteral("Strana"));
    addPlace(filters.gubernia, QStringLiteral("Gubernia"));
    addPlace(filters.gorod, QStringLiteral("Gorod"));
    const FilterChoice& owner = filters.owner;
    // The text is checked as well as the index, so the "all" entry or an empty text at a nonzero
    // index adds no condition.
    if (owner.index > 0 && owner.text != ChoiceListFill::kAll && !owner.text.isEmpty()) {
        addCondition(QStringLiteral(" tLName= :LNAME "));
        statement.ownerName = owner.text;
    }
    if (!filters.search.isEmpty()) {
        // The typed text is bound, never written into the statement.
        addCondition(QStringLiteral(" kleima_search(:SEARCH, Kleima.tText, ItemsCol.mComment, Zavod.tLName, "
                                    "Zavod.tFName, Zavod.tMName) "));
        statement.search = filters.search;
    }
    // With no filter the statement would end on " where "; " 0=0 " keeps it valid and matches
    // every row.
    if (!conditionWritten)
        statement.lines << QStringLiteral(" 0=0 ");
    return statement;
}

void StampListSql::appendTo(Query& query, TMyData& data, const Filters& filters) const
{
    const Statement statement = build(filters);
    for (const QString& line : statement.lines)
        query.addSql(line);
    // Each parameter is bound only when build() wrote its placeholder, so LNAME and SEARCH are
    // never set on a statement that lacks them.
    if (statement.ownerName)
        data.SetParamString(query, QStringLiteral("LNAME"), *statement.ownerName);
    if (statement.search)
        data.SetParamString(query, QStringLiteral("SEARCH"), *statement.search);
}
