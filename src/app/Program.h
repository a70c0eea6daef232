#pragma once

#include "AppContext.h"

#include <QString>
#include <memory>

class CatalogueBackup;
class CatalogueLock;
class QApplication;
class WindowSystem;

// The program's start-up and the six instances it owns for the whole run.
// Split in steps so that tests run start-up without the event loop.
class Program {
public:
    Program(WindowSystem& windowSystem, const QString& programFolder);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Everything before the main window shows: title, instances, settings,
    // connection, InitMainWindow. A failure is shown in the error box and
    // gives false; the main window then stays hidden.
    bool startUp();
    // The main window's first showing, centred.
    void showMainWindow();

    AppContext& context() { return m_context; }
    // The automatic backup of this run; null until the catalogue is open.
    CatalogueBackup* backup() const { return m_backup.get(); }

    // "Driver=...;DBQ=<folder>/kilnmarksdb.mdb;" for a folder with its trailing separator.
    static QString connectionString(const QString& folderWithSeparator);

private:
    void prefetchLists();
    void createInstances();
    void convertAccessCatalogue();
    void openConnection();
    void checkAfterUncleanEnd();
    void destroyInstances();

    AppContext m_context;
    std::unique_ptr<CatalogueLock> m_lock;
    std::unique_ptr<CatalogueBackup> m_backup;
};

// The whole run: start-up, then the event loop until the main window closes.
// Returns the process's exit status: 1 when start-up failed.
int runProgram(QApplication& app, WindowSystem& windowSystem, const QString& programFolder);
