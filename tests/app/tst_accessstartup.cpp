/*
 * Tests start-up when the file under the catalogue's name is in the old format. The program
 * converts it under a progress window and keeps the original bytes under a numbered ".access"
 * name. It then shows a summary, and only after that opens the new catalogue. ScriptedWindowSystem
 * records each progress update and message box, so each test can check what the user was told and
 * in what order. Further cases cover an earlier kept file taking the first name, a conversion
 * stopped between its two renames, and damaged files that must be refused byte for byte unchanged.
 */
#include "AccessFixtures.h"
#include "AccessImport.h"
#include "DataModule.h"
#include "MainWindow.h"
#include "Program.h"
#include "Schema.h"
#include "ScriptedWindowSystem.h"
#include "TestCatalogue.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <memory>

using Kind = ScriptedWindowSystem::Kind;

// A catalogue of the old Access format put beside the program, as a user
// moving from the earlier version does.
class TestAccessStartup : public QObject {
    Q_OBJECT

private slots:
    void convertsTheOldCatalogueBeforeOpeningIt();
    void keepsAnEarlierOldFileAndTakesTheNextName();
    void finishesAConversionStoppedBetweenItsRenames_data();
    void finishesAConversionStoppedBetweenItsRenames();
    void refusesADamagedFileAndChangesNothing_data();
    void refusesADamagedFileAndChangesNothing();

private:
    // Hidden files are listed too, so leftovers beside the catalogue show up, sorted by name.
    static QStringList files(const TestCatalogue& folder)
    {
        return QDir(folder.folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

void TestAccessStartup::convertsTheOldCatalogueBeforeOpeningIt()
{
    TestCatalogue folder(false);
    const QByteArray old = accessFixture(QStringLiteral("2003"));
    // An empty result would leave nothing to convert, so the fixture must have been found.
    QVERIFY(!old.isEmpty());
    // The old bytes go under the catalogue's own name, which is where startUp looks for its file.
    folder.writeFile(QString::fromLatin1(kDatabaseFileName), old);
    const QString kept = QDir(folder.folder()).filePath(QStringLiteral("kilnmarksdb.access.mdb"));

    ScriptedWindowSystem ws;
    {
        Program program(ws, folder.folder());
        // The callback runs while a box is up, and it captures program by reference.
        ws.whileShown = [&] {
            // The summary comes after the progress window closed and before the catalogue opens.
            QVERIFY(!ws.progressShown);
            QVERIFY(!program.context().MyData->ADOConnection.isOpen());
        };
        QVERIFY(program.startUp());
        // Cleared once startUp returns, so no later box runs these checks against a program being
        // torn down.
        ws.whileShown = nullptr;
        program.showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(program.context().frmMainRus));

        // Exactly two calls: the progress window, then the summary. No question and no error came
        // up.
        QCOMPARE(ws.calls.size(), 2);
        QCOMPARE(ws.calls.at(0).kind, Kind::Progress);
        QCOMPARE(ws.calls.at(0).caption, QStringLiteral("Преобразование каталога из формата Access"));
        QCOMPARE(ws.calls.at(1).kind, Kind::Information);
        const QString summary = ws.calls.at(1).text;
        QVERIFY2(summary.contains(QStringLiteral("Заводов: 10, клейм: 30, записей коллекции: 32.")),
                 qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("Старый файл сохранён как ") + QDir::toNativeSeparators(kept)),
                 qPrintable(summary));

        // Tables and rows done of total, up to the last row of the last table.
        QVERIFY(!ws.progressUpdates.isEmpty());
        const ScriptedWindowSystem::ProgressUpdate last = ws.progressUpdates.constLast();
        // The total is the sum of all six tables' row counts: 3+6+8+10+30+32 = 89. The last three
        // match the summary's counts, and done equals the total only once the last row is copied.
        QCOMPARE(last.total, qint64(3 + 6 + 8 + 10 + 30 + 32));
        QCOMPARE(last.done, last.total);
        QVERIFY2(last.text.startsWith(QStringLiteral("Таблица 6 из 6 (ItemsCol): строк 32 из 32")),
                 qPrintable(last.text));

        // The program works on the converted file; a new stamp gets the key after
        // the old file's counter (32 was deleted in Access), not a reused one.
        Query& query = program.context().MyData->ADOQuery;
        // The key is left for the table to choose. The old file holds 30 stamps with keys up to
        // 32, and 32 itself was deleted, so a max-plus-one scheme would give 32. Getting 33 shows
        // the old counter came across.
        query.setSql(QStringLiteral("insert into Kleima (lnkZavod, tText) values (1, :tText)"));
        query.setParameter(QStringLiteral("tText"), QStringLiteral("Н.Б. новое"));
        query.execSql();
        query.setSql(QStringLiteral("select top 1 idKleimo from Kleima order by idKleimo desc"));
        query.open();
        QCOMPARE(query.value(QStringLiteral("idKleimo")).toLongLong(), qint64(33));
        query.close();
    }
    // Beside the catalogue and the old file only what the program keeps anyway (its backup).
    const QStringList left = files(folder);
    QVERIFY2(left.contains(QStringLiteral("kilnmarksdb.access.mdb")) &&
                 left.contains(QStringLiteral("kilnmarksdb.mdb")),
             qPrintable(left.join(QLatin1Char(' '))));
    // No ".part" file left means the temporary conversion output was renamed into place.
    QVERIFY2(left.filter(QStringLiteral(".part")).isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
    // Compared by hash: the kept file is the untouched original, not a rewrite.
    QCOMPARE(sha256Hex(fileBytes(kept)), sha256Hex(old));
    QCOMPARE(folder.scalar(QStringLiteral("select count(*) from Kleima where idKleimo <= 32")), QVariant(30));

    // The next start opens the converted catalogue as it is.
    ScriptedWindowSystem again;
    Program second(again, folder.folder());
    QVERIFY(second.startUp());
    // Zero window-system calls: no conversion, no progress and no summary on an already converted
    // catalogue.
    QCOMPARE(again.calls.size(), 0);
}

void TestAccessStartup::keepsAnEarlierOldFileAndTakesTheNextName()
{
    TestCatalogue folder(false);
    const QByteArray old = accessFixture(QStringLiteral("2000"));
    folder.writeFile(QString::fromLatin1(kDatabaseFileName), old);
    // Something else already holds the first kept name, so the new kept file must not overwrite
    // it.
    folder.writeFile(QStringLiteral("kilnmarksdb.access.mdb"), "an earlier conversion's file");

    ScriptedWindowSystem ws;
    {
        Program program(ws, folder.folder());
        QVERIFY(program.startUp());
    }
    const QString kept = QDir(folder.folder()).filePath(QStringLiteral("kilnmarksdb.access-2.mdb"));
    QVERIFY2(ws.texts(Kind::Information).value(0).contains(QDir::toNativeSeparators(kept)),
             qPrintable(ws.texts(Kind::Information).value(0)));
    QCOMPARE(fileBytes(kept), old);
    QCOMPARE(fileBytes(QDir(folder.folder()).filePath(QStringLiteral("kilnmarksdb.access.mdb"))),
             QByteArray("an earlier conversion's file"));
}

void TestAccessStartup::finishesAConversionStoppedBetweenItsRenames_data()
{
    QTest::addColumn<bool>("oldFileKept");
    // The old file renamed, the new one still under its temporary name.
    QTest::newRow("old file kept") << true;
    // Without the kept old file the temporary one may be half written: not used.
    QTest::newRow("no old file kept") << false;
}

void TestAccessStartup::finishesAConversionStoppedBetweenItsRenames()
{
    QFETCH(bool, oldFileKept);
    TestCatalogue folder(false);
    const QString part = folder.databasePath() + QStringLiteral(".part");
    // The .part is made directly, and nothing is at the catalogue path. This is the state between
    // renaming the old file away and renaming .part into place.
    convertAccessCatalogue(accessFixturePath(QStringLiteral("catalogue-v2000.mdb")), part);
    if (oldFileKept) { // an earlier conversion's old file, and this one's
        folder.writeFile(QStringLiteral("kilnmarksdb.access.mdb"), "earlier");
        // The old file that goes with this .part is access-2, because access.mdb already belongs
        // to an earlier conversion.
        folder.writeFile(QStringLiteral("kilnmarksdb.access-2.mdb"), accessFixture(QStringLiteral("2000")));
    }

    ScriptedWindowSystem ws;
    {
        Program program(ws, folder.folder());
        // startUp succeeds only when the kept old file shows the .part was finished.
        QCOMPARE(program.startUp(), oldFileKept);
    }
    if (oldFileKept) {
        QCOMPARE(ws.texts(Kind::Information).size(), 1);
        const QString text = ws.texts(Kind::Information).constFirst();
        QVERIFY2(text.contains(QStringLiteral("прерванное при прошлом запуске")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Старый файл сохранён как ") +
                               QDir::toNativeSeparators(
                                   QDir(folder.folder()).filePath(QStringLiteral("kilnmarksdb.access-2.mdb")))),
                 qPrintable(text));
        // Thirty stamps means the .part became the catalogue.
        QCOMPARE(folder.scalar(QStringLiteral("select count(*) from Kleima")), QVariant(30));
        QVERIFY(!QFile::exists(part));
    } else {
        QCOMPARE(ws.texts(Kind::Error).size(), 1);
        QVERIFY(QFile::exists(part));
        // The unverified .part stays where it is, and no catalogue is made from it.
        QVERIFY(!QFile::exists(folder.databasePath()));
    }
}

void TestAccessStartup::refusesADamagedFileAndChangesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // One row per damaged sample, each carrying the text its error message must contain.
    for (const DamagedAccessFile& f : damagedAccessFiles())
        QTest::newRow(qPrintable(f.name)) << f.bytes << f.reason;
}

void TestAccessStartup::refusesADamagedFileAndChangesNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    TestCatalogue folder(false);
    folder.writeFile(QString::fromLatin1(kDatabaseFileName), bytes);

    ScriptedWindowSystem ws;
    {
        Program program(ws, folder.folder());
        QVERIFY(!program.startUp());
        // The main window never appears after a refused start.
        QVERIFY(!program.context().frmMainRus->isVisible());
    }
    QCOMPARE(ws.texts(Kind::Error).size(), 1);
    const QString message = ws.texts(Kind::Error).constFirst();
    QVERIFY2(message.contains(reason), qPrintable(message));
    QVERIFY2(message.contains(folder.databasePath()), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("Файл оставлен без изменений.")), qPrintable(message));
    QCOMPARE(ws.texts(Kind::Information), QStringList());
    // No progress window means the file was refused before any conversion began.
    QVERIFY(!ws.progressShown);

    // Only the settings of the first start may have joined it.
    QCOMPARE(files(folder).filter(QStringLiteral("kilnmarksdb")), QStringList{QString::fromLatin1(kDatabaseFileName)});
    QCOMPARE(fileBytes(folder.databasePath()), bytes);

    // The whole run ends as for an unreadable catalogue.
    ScriptedWindowSystem runWs;
    // A full run returns exit code 1 and still leaves the bytes alone.
    QCOMPARE(runProgram(*qApp, runWs, folder.folder()), 1);
    QCOMPARE(fileBytes(folder.databasePath()), bytes);
}

QTEST_MAIN(TestAccessStartup)
#include "tst_accessstartup.moc"
