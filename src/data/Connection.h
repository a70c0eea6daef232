#pragma once

#include <QString>
#include <functional>

struct sqlite3;

// The one connection to the catalogue file. Its connection string keeps the
// form the program always used ("...;DBQ=<path>;"); the engine is SQLite.
class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setConnectionString(const QString& s) { m_connectionString = s; }
    QString connectionString() const { return m_connectionString; }
    void setDefaultDatabase(const QString& path) { m_defaultDatabase = path; }
    QString defaultDatabase() const { return m_defaultDatabase; }
    // Never prompts; kept so the start-up reads as it always did.
    void setLoginPrompt(bool) {}

    // The file named by DBQ= in the connection string, else the default database.
    QString databasePath() const;

    // Opens an existing file; a missing or unreadable file throws DbError with
    // the engine's message and the path.
    void open();
    void close();
    bool isOpen() const { return m_db != nullptr; }
    sqlite3* handle() const;

    // Runs statements that return no rows (schema, pragmas). Throws DbError.
    void exec(const QString& sql);

    // Opens or creates a file without checking its content (tools, fixtures).
    void openOrCreate(const QString& path);

    // Runs once per opening, just before the first statement that would change the
    // file (the automatic backup hangs here). A hook that throws does not stop the change.
    void setBeforeFirstWrite(std::function<void()> hook) { m_beforeFirstWrite = std::move(hook); }
    // Said by whoever is about to change the file: queries, commands, transactions.
    void aboutToWrite();

    // "ok", or what the engine found wrong with the file.
    QString integrityCheck();

private:
    void openFile(const QString& path, bool create);

    QString m_connectionString;
    QString m_defaultDatabase;
    QString m_openedPath; // the file the open connection is to, however it was named
    sqlite3* m_db = nullptr;
    std::function<void()> m_beforeFirstWrite;
    bool m_written = false;
};

// While it lives, the engine reads the catalogue file through a memory map
// instead of one read call per page: for an operation that reads much of the
// file in one go (a report with every photograph). Outside such operations the
// plain reads stay, which report a failing disk as an error rather than end the
// process as a failing mapped read would.
class MappedReading {
public:
    explicit MappedReading(Connection& connection);
    ~MappedReading();
    MappedReading(const MappedReading&) = delete;
    MappedReading& operator=(const MappedReading&) = delete;

private:
    Connection& m_connection;
};

// All or nothing: what runs between construction and commit() is undone when
// the scope is left without commit() (an exception, an early return). Nests
// through savepoints, so an operation may call another that has its own.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    Connection& m_connection;
    QString m_name;
    bool m_done = false;
};
