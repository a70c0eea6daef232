#pragma once

#include <QString>

class TMyData;

// The one way every editor reaches the three place dictionaries. The kind word
// ("Strana", "Gubernia", "Gorod") names the table (spr+kind), its key (id+kind)
// and its name column (t+kind). All three run on the data module's ADOQuery and
// leave it open on their own lookup.
class SprLookup {
public:
    explicit SprLookup(TMyData& data) : m_data(data) {}

    // The identifier of the first entry named exactly name (letter case aside); 0 when none.
    int GetSprId(const QString& kind, const QString& name);
    // The name of the entry with that identifier; empty text when none.
    QString GetSprName(const QString& kind, int id);
    // Inserts an entry (with its parent link when parentColumn is not empty)
    // and returns what GetSprId then finds for its name.
    int AddSprValue(const QString& kind, const QString& name, const QString& parentColumn,
                    const QString& parentValue);

private:
    TMyData& m_data;
};
