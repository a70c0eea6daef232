#pragma once

#include <QString>

class Query;
class TMyData;
struct SprKind;

// Adds, renames and deletes dictionary entries on the data module's general
// queries. Each operation is one transaction: all of its statements or none.
// Names are written as given: no trimming, and a name may repeat.
class SprWriter {
public:
    explicit SprWriter(TMyData& data) : m_data(data) {}

    // Inserts an entry linked to parentId (countries have no parent) and
    // returns what GetSprId then finds for the name: with a repeated name, the
    // first entry of that name.
    int Insert(const SprKind& kind, const QString& name, int parentId);
    void Update(const SprKind& kind, int id, const QString& name);
    // The entry with everything below it: a country's provinces and their
    // cities, a province's cities. Factories keep their links.
    void Delete(const SprKind& kind, int id);

private:
    // The entries of the level below kind linked to parentId, with their own dependants.
    void deleteChildren(const SprKind& kind, int parentId, Query& query);

    TMyData& m_data;
};
