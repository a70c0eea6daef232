#pragma once

#include <QString>

class MemoHolder;
class TMyData;

// The factory row as the editor hands it over: the three place keys already resolved.
struct ZavodRecord {
    int lnkStrana = 0;
    int lnkGubernia = 0;
    int lnkGorod = 0;
    QString tAddress;
    QString tLName;
    QString tFName;
    QString tMName;
    const MemoHolder* comment = nullptr;
};

// Writes and deletes factories on the data module's general queries. Each
// operation is one transaction: all of its statements or none of them.
class ZavodWriter {
public:
    static const QString kColumns;

    explicit ZavodWriter(TMyData& data) : m_data(data) {}

    // Inserts a factory (adding) or updates the one with key; returns the key written.
    int SaveZavodRow(bool adding, int key, const ZavodRecord& record);
    // The factory's stamps' collection records, its stamps, then the factory itself.
    void DeleteZavod(int key);

private:
    TMyData& m_data;
};
