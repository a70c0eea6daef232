#pragma once

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

// A program folder for one test: a temporary folder holding an empty
// catalogue (kilnmarksdb.mdb) and the settings file of a registered user
// (conf.ini, see kRegisteredSettings), so the program starts without asking a
// name. Rows go in, and are checked afterwards, with plain SQL on a connection
// of the fixture's own, never the program's.
class TestCatalogue {
public:
    // The user's name in the fixture's settings file.
    static constexpr const char* kRegisteredUser = "tester";
    // That file: what registering that user writes, the window and columns at their design values.
    static QByteArray registeredSettings();

    // withDatabase false leaves the catalogue file out (the settings file is still there).
    explicit TestCatalogue(bool withDatabase = true);

    bool isValid() const { return m_dir.isValid(); }
    QString folder() const { return m_dir.path(); }
    QString databasePath() const;
    QString settingsPath() const;
    // A file in the folder, written with the given bytes (a damaged catalogue, a picture).
    QString writeFile(const QString& name, const QByteArray& bytes) const;

    // Statements without rows; several may be separated by ';'. Throws DbError.
    void exec(const QString& sql) const;
    // One statement with positional '?' values; returns the new row's key.
    qint64 insert(const QString& sql, const QVariantList& values = {}) const;
    // The rows of a select, each a list of its columns.
    QList<QVariantList> rows(const QString& sql, const QVariantList& values = {}) const;
    // The first column of the first row, null when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& values = {}) const;

private:
    QTemporaryDir m_dir;
};
