#pragma once

#include <QString>

class PictureHolder;
class TMyData;

// Writes stamps and collection records: the statements that the "Клейма" tab
// and the factory strip share. The caller owns the transaction around them and
// learns a new stamp's key in its own way.
class StampWriter {
public:
    static const QString kStampColumns;
    static const QString kItemColumns;

    explicit StampWriter(TMyData& data) : m_data(data) {}

    enum class Write { Insert, Update };
    // Inserts a stamp or updates the one with stampId, on ADOQuery. The kind is said,
    // not read from the key: a record whose stamp is gone has key 0 and must not insert.
    // The photograph's stored bytes are written back unchanged; no picture writes an empty one.
    void writeStamp(Write kind, int stampId, int zavodId, const QString& text, const PictureHolder& photo);
    // The key of the newest stamp of the catalogue.
    int lastStampKey();

    // Inserts (itemId 0) or updates one collection record and returns its key.
    // The comment's lines are stored with CR LF breaks.
    int SaveCollectionItem(int itemId, int stampId, bool inCollection, bool duplicate, const QString& comment);
    // The stamp's back link to its collection record, on ADOCommand2.
    void linkItemsCol(int stampId, int itemId);

private:
    TMyData& m_data;
};
