#include "Program.h"

#include "AccessImport.h"
#include "CatalogueBackup.h"
#include "CatalogueLock.h"
#include "DataModule.h"
#include "DbError.h"
#include "DisplayRules.h"
#include "ErrorReporter.h"
#include "MainWindow.h"
#include "Schema.h"
#include "WindowSystem.h"
#include "catalogue/StampListSql.h"
#include "factories/ZavodList.h"
#include "dialogs/FrmAbout.h"
#include "dialogs/FrmLargePhoto.h"
#include "dialogs/FrmLogin.h"
#include "dialogs/FrmNewValue.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

Program::Program(WindowSystem& windowSystem, const QString& programFolder)
    : m_context(windowSystem, QDir::cleanPath(programFolder))
{
}

Program::~Program()
{
    // Lists read ahead and never opened (a start-up that failed) are waited for, not left reading.
    Query::dropPrefetched(m_context.programFolder + QLatin1Char('/') + QLatin1String(kDatabaseFileName));
    destroyInstances();
    // The backup's thread ends (or is abandoned) before the lock goes: the run is over.
    m_backup.reset();
    m_lock.reset();
    ErrorReporter::setWindowSystem(nullptr);
}

QString Program::connectionString(const QString& folderWithSeparator)
{
    return QStringLiteral("Driver={Microsoft Access Driver (*.mdb)};DBQ=") + folderWithSeparator +
           QLatin1String(kDatabaseFileName) + QLatin1Char(';');
}

bool Program::startUp()
{
    // The title notices and the error box carry; the main window keeps its own caption.
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    ErrorReporter::setWindowSystem(&m_context.windowSystem);
    DisplayRules::install();
    try {
        prefetchLists();
        createInstances();
        m_context.frmLogin->LoadSettings();
        openConnection();
        m_context.frmMainRus->InitMainWindow();
        return true;
    } catch (...) {
        ErrorReporter::reportCurrentException();
        return false;
    }
}

// The two lists start-up opens, read on worker threads while the windows are built: on a big
// catalogue they are most of the start-up's work, so the window shows once their first screens
// are read. Start-up opens them with every filter at "Все".
void Program::prefetchLists()
{
    const auto text = [](const QStringList& lines) {
        QString joined;
        for (const QString& line : lines)
            joined += line + QLatin1String("\r\n");
        return joined;
    };
    const StampListSql stamps([](const QString&, const QString&) { return 0; });
    Query::prefetch(m_context.programFolder + QLatin1Char('/') + QLatin1String(kDatabaseFileName),
                    {{text(stamps.build({}).lines), StampListSql::unfilteredRowCountSql()},
                     {text(ZavodList::RefreshZavodListSql()), ZavodList::RefreshZavodListRowCountSql()}});
}

void Program::createInstances()
{
    m_context.frmMainRus = new TfrmMainRus(m_context);
    m_context.MyData = new TMyData();
    m_context.frmMainRus->dataModuleCreated();
    m_context.frmAbout = new TfrmAbout(m_context);
    m_context.frmLargePhoto = new TfrmLargePhoto(m_context);
    m_context.frmLogin = new TfrmLogin(m_context);
    m_context.frmNewValue = new TfrmNewValue(m_context);
}

// A catalogue that an earlier version kept in Access is converted before the
// connection opens; a file that cannot be converted ends start-up as an
// unreadable catalogue does, with the file left as it was.
void Program::convertAccessCatalogue()
{
    const QString path = m_context.programFolder + QLatin1Char('/') + QLatin1String(kDatabaseFileName);
    if (!hasAccessHeader(path))
        return;
    WindowSystem& windows = m_context.windowSystem;
    ImportSummary summary;
    {
        const std::unique_ptr<StatusProgressWindow> window =
            windows.progress(QStringLiteral("Преобразование каталога из формата Access"));
        try {
            summary = replaceAccessCatalogue(path, [&window](const ImportProgress& progress) {
                window->setProgress(progress.text(), progress.rowsDone, progress.rowsTotal);
            });
        } catch (const DbError& failure) {
            throw DbError(
                QStringLiteral("Каталог %1 в формате Access не преобразован.\n%2\nФайл оставлен без изменений.")
                    .arg(QDir::toNativeSeparators(path), failure.message()));
        }
    }
    windows.information(summary.text());
}

void Program::openConnection()
{
    Connection& connection = m_context.MyData->ADOConnection;
    connection.close();
    const QString folder = m_context.programFolder + QLatin1Char('/');
    connection.setConnectionString(connectionString(folder));
    connection.setDefaultDatabase(folder + QLatin1String(kDatabaseFileName));
    connection.setLoginPrompt(false);
    const QString path = connection.databasePath();
    if (const QString kept = finishInterruptedConversion(path); !kept.isEmpty())
        m_context.windowSystem.information(
            QStringLiteral("Преобразование каталога из формата Access, прерванное при прошлом запуске, завершено: %1.\n"
                           "Старый файл сохранён как %2.")
                .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(kept)));
    if (QFileInfo::exists(path)) {
        m_lock = std::make_unique<CatalogueLock>(path);
        m_lock->acquire();
        // Under the lock, so that a second copy started meanwhile cannot convert it too.
        convertAccessCatalogue();
    }
    connection.open();
    if (m_lock && m_lock->lastRunEndedUncleanly())
        checkAfterUncleanEnd();
    verifyCatalogueSchema(connection);

    m_backup = std::make_unique<CatalogueBackup>(path);
    QObject::connect(m_backup.get(), &CatalogueBackup::failed, m_backup.get(),
                     [this](const QString& message) { m_context.windowSystem.error(message); });
    connection.setBeforeFirstWrite([backup = m_backup.get()] { backup->startIfDue(); });
}

void Program::checkAfterUncleanEnd()
{
    // The engine keeps the file whole through a crash; a check after one still tells a damaged
    // disk or a file changed behind the program's back before the user works on it.
    Connection& connection = m_context.MyData->ADOConnection;
    const QString verdict = connection.integrityCheck();
    if (verdict == QLatin1String("ok"))
        return;
    const QString path = connection.databasePath();
    const QString backup = CatalogueBackup::backupPath(path);
    const QString restore =
        QFileInfo::exists(backup)
            ? QStringLiteral("Восстановите каталог из резервной копии %1: закройте программу и скопируйте её на "
                             "место файла %2.")
                  .arg(backup, path)
            : QStringLiteral("Резервной копии рядом с каталогом нет.");
    throw DbError(QStringLiteral("Прошлая работа программы завершилась аварийно, и проверка нашла повреждения в "
                                 "каталоге %1: %2. %3")
                      .arg(path, verdict, restore));
}

void Program::showMainWindow()
{
    // Boxes centre on the main window once it shows; before that, on the screen.
    m_context.windowSystem.setDialogParent(m_context.frmMainRus);
    m_context.frmMainRus->showCentred();
}

void Program::destroyInstances()
{
    // Windows first, the data module (and with it the connection) last.
    m_context.windowSystem.setDialogParent(nullptr);
    delete m_context.frmNewValue;
    delete m_context.frmLogin;
    delete m_context.frmLargePhoto;
    delete m_context.frmAbout;
    delete m_context.frmMainRus;
    delete m_context.MyData;
    m_context.frmNewValue = nullptr;
    m_context.frmLogin = nullptr;
    m_context.frmLargePhoto = nullptr;
    m_context.frmAbout = nullptr;
    m_context.frmMainRus = nullptr;
    m_context.MyData = nullptr;
}

int runProgram(QApplication& app, WindowSystem& windowSystem, const QString& programFolder)
{
    Program program(windowSystem, programFolder);
    if (!program.startUp())
        return 1;
    program.showMainWindow();
    return app.exec();
}
