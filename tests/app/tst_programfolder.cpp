/*
 * Tests how ProgramFolder::choose picks the folder for the catalogue, given the program's folder
 * and a list of folders that count as installed locations. QStandardPaths test mode is on, and the
 * user data folder is deleted before each test, so a folder found afterwards was made by the call
 * under test. A writable folder that is not in the list is returned in cleaned form. A folder in
 * the list gives the user data folder, unless a catalogue file already sits there. A folder that
 * cannot be written also gives the user data folder.
 */
#include "Connection.h"
#include "ProgramFolder.h"
#include "Schema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

// Where the catalogue and settings live: beside a copy that can write there, in the user's
// data folder for an installed one.
class tst_ProgramFolder : public QObject {
    Q_OBJECT

private slots:
    // Test mode points QStandardPaths at a test-only location, so deleting userDataFolder never
    // touches a real user's data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Starting with no user data folder lets a test check whether choose created one.
    void init() { QDir(ProgramFolder::userDataFolder()).removeRecursively(); }
    void cleanupTestCase() { QDir(ProgramFolder::userDataFolder()).removeRecursively(); }

    void writableFolderKeepsItsDataBesideItself()
    {
        QTemporaryDir copy;
        // The copy is not in the installed list, which holds only /usr/bin, so it keeps its own
        // folder, returned as QDir::cleanPath gives it.
        QCOMPARE(ProgramFolder::choose(copy.path(), {QStringLiteral("/usr/bin")}), QDir::cleanPath(copy.path()));
        QVERIFY(!QFile::exists(ProgramFolder::userDataFolder()));
    }

    void installedCopyUsesTheUsersDataFolder()
    {
        QTemporaryDir bin;
        // bin is listed as installed, so it counts as installed even though it can be written.
        const QString chosen = ProgramFolder::choose(bin.path(), {QStringLiteral("/usr/bin"), bin.path()});
        QCOMPARE(chosen, ProgramFolder::userDataFolder());
        QVERIFY(!QFile::exists(bin.filePath(QString::fromLatin1(kDatabaseFileName))));
        // An empty catalogue the program opens like any other.
        const QString catalogue = chosen + QLatin1Char('/') + QLatin1String(kDatabaseFileName);
        Connection connection;
        connection.setDefaultDatabase(catalogue);
        connection.open();
        verifyCatalogueSchema(connection);
        // A row holding non-ASCII text is stored, so the later integrity check runs over a
        // catalogue that holds data.
        connection.exec(QStringLiteral("insert into sprStrana (tStrana) values ('Россия')"));
        connection.close();
        // The next start keeps it.
        QCOMPARE(ProgramFolder::choose(bin.path(), {bin.path()}), chosen);
        connection.open();
        QCOMPARE(connection.integrityCheck(), QStringLiteral("ok"));
    }

    void catalogueBesideAnInstalledCopyIsKept()
    {
        QTemporaryDir bin;
        // The file is left empty: here the name alone is enough to keep the data beside the
        // installed copy.
        QFile(bin.filePath(QString::fromLatin1(kDatabaseFileName))).open(QIODevice::WriteOnly);
        QCOMPARE(ProgramFolder::choose(bin.path(), {bin.path()}), QDir::cleanPath(bin.path()));
    }

    void folderItCannotWriteInUsesTheUsersDataFolder()
    {
        QTemporaryDir bin;
        const QString path = bin.path();
        // chattr +i makes the folder immutable; where that fails, chmod 0555 takes away write
        // permission instead.
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) != 0)
            ::chmod(QFile::encodeName(path).constData(), 0555);
        // Both marks are cleared on exit, so QTemporaryDir can delete the folder.
        const auto restore = qScopeGuard([&] {
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
            ::chmod(QFile::encodeName(path).constData(), 0755);
        });
        // If a write still succeeds, for example as root with only chmod applied, neither step
        // worked and the test is skipped.
        QFile probe(path + QStringLiteral("/probe"));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QSKIP("nothing here makes a folder read-only");
        }
        // The list is empty, so the only reason to leave this folder is that it cannot be written.
        QCOMPARE(ProgramFolder::choose(path, {}), ProgramFolder::userDataFolder());
    }
};

QTEST_GUILESS_MAIN(tst_ProgramFolder)
#include "tst_programfolder.moc"
