#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Query;
class TMyData;

// What one filter list shows: its selected index (0 is "Все", -1 no entry) and its text.
struct FilterChoice {
    int index = 0;
    QString text;
};

// The statement of the stamp list: one row per collection record with its
// stamp and factory, narrowed by the four filters. Knows no widgets, so the
// lines can be checked byte for byte.
class StampListSql {
public:
    // GetSprId: the identifier of a place by its dictionary's kind word and its name, 0 when none.
    using PlaceLookup = std::function<int(const QString& kind, const QString& name)>;

    struct Filters {
        FilterChoice strana;
        FilterChoice gubernia;
        FilterChoice gorod;
        FilterChoice owner;
        // The quick search's text; empty searches nothing.
        QString search{};
    };

    explicit StampListSql(PlaceLookup lookup) : m_lookup(std::move(lookup)) {}

    // The lines, in order, and the surname LNAME is bound to when the owner filter is in force.
    struct Statement {
        QStringList lines;
        std::optional<QString> ownerName;
        // The text SEARCH is bound to when the quick search is in force.
        std::optional<QString> search;
    };
    Statement build(const Filters& filters) const;

    // The number of rows of the list with no filter in force, counted without reading them:
    // each collection record gives one row, as both joins are on a table's key.
    static QString unfilteredRowCountSql() { return QStringLiteral("SELECT count(*) FROM ItemsCol"); }

    // Appends the lines to the query's text (which it does not clear) and binds LNAME and SEARCH.
    void appendTo(Query& query, TMyData& data, const Filters& filters) const;

private:
    PlaceLookup m_lookup;
};
