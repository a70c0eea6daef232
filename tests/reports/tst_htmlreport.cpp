#include "DataModule.h"
#include "MainWindow.h"
#include "Program.h"
#include "ScriptedWindowSystem.h"
#include "ShownProgram.h"
#include "TestCatalogue.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTest>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <unistd.h>

using Kind = ScriptedWindowSystem::Kind;

// The "Отчеты" menu through the real main window on a small catalogue: the
// page compared byte for byte with hand-written files (tests/reports/data,
// Windows-1251 with CR LF), the photo files against the stored photographs,
// the links of the page against the files, and the ways an export can end
// early without spoiling an earlier one.
class tst_HtmlReport : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pageAndPhotos_data();
    void pageAndPhotos();
    void linksResolveAsABrowserReadsThem();
    void exportsThatWriteNothing_data();
    void exportsThatWriteNothing();
    void overwritesAnEarlierExport();
    void pageReplacesTheEarlierOneOnlyWhenComplete();
    void cancelLeavesTheEarlierPage();
    void failureStopsWithTheFileNamed_data();
    void failureStopsWithTheFileNamed();

private:
    TfrmMainRus* window() const { return m_program->context().frmMainRus; }
    TMyData& data() const { return *m_program->context().MyData; }
    void fillCatalogue();
    // Picks the command from the menu, the save dialog answered with path (empty: cancelled).
    void exportReport(const QString& command, const QString& path);
    // The photograph stored for a collection record; empty for none.
    QByteArray storedPhotoOf(qint64 item) const;
    QList<qint64> itemsOf(const QString& command) const;

    std::unique_ptr<TestCatalogue> m_catalogue;
    std::unique_ptr<ScriptedWindowSystem> m_ws;
    std::unique_ptr<Program> m_program;
    QTemporaryDir m_out; // where the reports go; apart from the catalogue
};

namespace {

QByteArray imageBytes(const QSize& size, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(150, 60, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "(missing)";
    return file.readAll();
}

QByteArray expectedPage(const QString& name)
{
    const QString path = QFINDTESTDATA(QStringLiteral("data/") + name);
    return path.isEmpty() ? QByteArray("(no expected file)") : readAll(path);
}

// Everything in a folder and below it, relative paths, sorted.
// A page an earlier export left under the report's name.
const QByteArray kEarlierPage = "<HTML>\r\nthe earlier page\r\n";
bool writeEarlierPage(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(kEarlierPage) == kEarlierPage.size();
}

QStringList filesUnder(const QString& folder)
{
    QStringList found;
    QDir dir(folder);
    for (const QFileInfo& info : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        found << info.fileName() + (info.isDir() ? QStringLiteral("/") : QString());
        if (info.isDir() && !info.isSymLink())
            for (const QString& inner : filesUnder(info.filePath()))
                found << info.fileName() + QLatin1Char('/') + inner;
    }
    return found;
}

// Files of this process still open somewhere under a folder.
QStringList openFilesUnder(const QString& folder)
{
    QStringList open;
    const QString prefix = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System)) {
        const QString target = fd.symLinkTarget();
        if (target.startsWith(prefix))
            open << target;
    }
    return open;
}

const QString kDone = QStringLiteral(" завершен");

} // namespace

void tst_HtmlReport::fillCatalogue()
{
    TestCatalogue& c = *m_catalogue;
    auto zavod = [&](const QVariant& l, const QVariant& f, const QVariant& m) {
        return c.insert(QStringLiteral("insert into Zavod (lnkStrana, tLName, tFName, tMName) values (1, ?, ?, ?)"),
                        {l, f, m});
    };
    auto stamp = [&](const QVariant& text, const QVariant& zavodId, const QVariant& photo) {
        return c.insert(QStringLiteral("insert into Kleima (lnkZavod, tText, tPhoto) values (?, ?, ?)"),
                        {zavodId, text, photo});
    };
    auto record = [&](const QVariant& stampId, bool dubl) {
        return c.insert(QStringLiteral("insert into ItemsCol (lnkKleimo, tInCol, tDubl, tOwner) values (?, 1, ?, 'я')"),
                        {stampId, dubl});
    };
    const qint64 full = zavod(QStringLiteral("Баженов"), QStringLiteral("Николай"), QStringLiteral("Степанович"));
    const qint64 surnameOnly = zavod(QStringLiteral("Гусев"), QVariant(), QVariant());
    const qint64 noOwner = zavod(QVariant(), QVariant(), QVariant());
    const qint64 marks = zavod(QStringLiteral("Смит & Сыновья"), QString(QLatin1String("")), QStringLiteral("<Ltd>"));
    const qint64 blanks = zavod(QStringLiteral("  "), QVariant(), QStringLiteral("\t"));

    const QByteArray jpeg = imageBytes(QSize(64, 48), "JPG");
    const QByteArray png = imageBytes(QSize(30, 20), "PNG");
    const qint64 bazhenov = stamp(QStringLiteral("БАЖЕНОВЪ"), full, jpeg);
    const qint64 script = stamp(QStringLiteral("<script>alert('x')</script>"), surnameOnly, png);
    const qint64 amp = stamp(QStringLiteral("A&B \"Ёлка\""), noOwner, QByteArray(""));
    const qint64 foreign = stamp(QStringLiteral("Zäh № 5 ✓ 🧱"), marks, QVariant());
    const qint64 noName = stamp(QVariant(), blanks, QByteArray("not a picture at all\0\x01\xff", 24));
    const qint64 orphanFactory = stamp(QStringLiteral("СИРОТА"), 999, imageBytes(QSize(16, 16), "JPG"));

    record(bazhenov, true);
    record(script, false);
    record(amp, true);
    record(foreign, false);
    record(noName, false);
    record(orphanFactory, true);
    record(orphanFactory, false); // a second record of one stamp
    record(999, true);            // its stamp is gone
}

void tst_HtmlReport::init()
{
    QVERIFY(m_out.isValid());
    m_catalogue = std::make_unique<TestCatalogue>();
    QVERIFY(m_catalogue->isValid());
    fillCatalogue();
    m_ws = std::make_unique<ScriptedWindowSystem>();
}

void tst_HtmlReport::cleanup()
{
    if (m_ws)
        verifyEveryQuestionAnswered(*m_ws);
    if (m_program)
        QVERIFY(!data().ADOQuery.isOpen());
    m_program.reset();
    m_ws.reset();
    m_catalogue.reset();
    // Every test leaves the output folder without files held open, whatever happened.
    QCOMPARE(openFilesUnder(m_out.path()), QStringList());
    QDir(m_out.path()).removeRecursively();
    QDir().mkpath(m_out.path());
}

void tst_HtmlReport::exportReport(const QString& command, const QString& path)
{
    if (!m_program)
        startShownProgram(m_program, *m_ws, *m_catalogue);
    QVERIFY(m_program);
    m_ws->queueSaveFile(path);
    QAction* action = window()->findChild<QAction*>(command);
    QVERIFY(action);
    action->trigger();
}

QByteArray tst_HtmlReport::storedPhotoOf(qint64 item) const
{
    return m_catalogue
        ->scalar(QStringLiteral("select Kleima.tPhoto from ItemsCol left join Kleima on "
                                "ItemsCol.lnkKleimo = Kleima.idKleimo where ItemsCol.idItem = ?"),
                 {item})
        .toByteArray();
}

QList<qint64> tst_HtmlReport::itemsOf(const QString& command) const
{
    QList<qint64> items;
    const QString where = command == QLatin1String("mnuExportDubl") ? QStringLiteral(" where tDubl = 1") : QString();
    for (const QVariantList& row : m_catalogue->rows(QStringLiteral("select idItem from ItemsCol") + where))
        items << row.first().toLongLong();
    return items;
}

// ---------------------------------------------------------------- the page

void tst_HtmlReport::pageAndPhotos_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("fileName"); // what the user confirms in the save dialog
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("expected"); // the hand-written page
    QTest::addColumn<QString>("donePrefix");

    QTest::newRow("collection") << "mnuExportAll"
                                << "bricksFull.html"
                                << "bricksFull.html"
                                << "bricksFull.html"
                                << "Экспорт коллекции в ";
    QTest::newRow("duplicates") << "mnuExportDubl"
                                << "bricksDubl.html"
                                << "bricksDubl.html"
                                << "bricksDubl.html"
                                << "Экспорт дублей в ";
    QTest::newRow("name without .html, used as typed") << "mnuExportAll"
                                                       << "Моя коллекция"
                                                       << "bricksFull.html"
                                                       << "bricksFull.html"
                                                       << "Экспорт коллекции в ";
}

void tst_HtmlReport::pageAndPhotos()
{
    QFETCH(QString, command);
    QFETCH(QString, fileName);
    QFETCH(QString, proposed);
    QFETCH(QString, expected);
    QFETCH(QString, donePrefix);

    const QString path = m_out.filePath(fileName);
    exportReport(command, path);

    QCOMPARE(readAll(path), expectedPage(expected));

    const QList<qint64> items = itemsOf(command);
    QStringList expectedFiles{fileName, QStringLiteral("PHOTO/")};
    for (const qint64 item : items) {
        const QString photo = QStringLiteral("PHOTO/%1.jpg").arg(item);
        QCOMPARE(readAll(m_out.filePath(photo)), storedPhotoOf(item));
        expectedFiles << photo;
    }
    // Nothing else: no temporary page left behind, nothing added to the name.
    expectedFiles.sort();
    QStringList written = filesUnder(m_out.path());
    written.sort();
    QCOMPARE(written, expectedFiles);

    // The dialog as the user saw it, the progress window, the done message; nothing else.
    QList<Kind> kinds;
    for (const ScriptedWindowSystem::Call& call : m_ws->calls)
        kinds << call.kind;
    QCOMPARE(kinds, (QList<Kind>{Kind::SaveFile, Kind::Progress, Kind::Information}));
    const ScriptedWindowSystem::Call dialog = m_ws->calls.at(0);
    QCOMPARE(dialog.saveOptions.title, QStringLiteral("Выберите каталог экспорта отчета"));
    QCOMPARE(dialog.saveOptions.proposedFileName, proposed);
    const ScriptedWindowSystem::Call progress = m_ws->calls.at(1);
    QCOMPARE(progress.caption, QStringLiteral("Экспорт отчета"));
    QCOMPARE(progress.total, int(items.size()));
    QList<int> counts;
    for (int done = 0; done <= items.size(); ++done)
        counts << done;
    QCOMPARE(progress.steps, counts);
    QCOMPARE(progress.text, QStringLiteral("Записано %1 из %1").arg(items.size()));
    QVERIFY(!progress.cancelled);
    QCOMPARE(m_ws->calls.at(2).text, donePrefix + path + kDone);
}

void tst_HtmlReport::linksResolveAsABrowserReadsThem()
{
    const QString path = m_out.filePath(QStringLiteral("bricksFull.html"));
    exportReport(QStringLiteral("mnuExportAll"), path);

    const QByteArray page = readAll(path);
    const QRegularExpression href(QStringLiteral("<a href=\"([^\"]*)\""));
    QList<qint64> linked;
    for (const QRegularExpressionMatch& match : href.globalMatch(QString::fromLatin1(page))) {
        // A browser reads a backslash in a file address as a slash, and the
        // address relative to the page's own.
        QString link = match.captured(1);
        link.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString target = QUrl::fromLocalFile(path).resolved(QUrl(link)).toLocalFile();
        QVERIFY2(QFileInfo(target).isFile(), qPrintable(link + QStringLiteral(" -> ") + target));
        const qint64 item = QFileInfo(target).completeBaseName().toLongLong();
        QCOMPARE(readAll(target), storedPhotoOf(item));
        linked << item;
    }
    QCOMPARE(linked, itemsOf(QStringLiteral("mnuExportAll")));
}

// ---------------------------------------------------------------- nothing written

void tst_HtmlReport::exportsThatWriteNothing_data()
{
    QTest::addColumn<QString>("catalogue"); // SQL run on an emptied catalogue
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("answer"); // the save dialog's answer; empty: cancelled
    QTest::addColumn<QList<int>>("shown"); // what the user sees, in order
    QTest::addColumn<QString>("message");

    const QString noDuplicates = QStringLiteral("insert into Kleima (idKleimo, tText) values (1, 'ЛИВИНЪ');"
                                                "insert into ItemsCol (lnkKleimo, tInCol, tDubl) values (1, 1, 0)");
    QTest::newRow("no duplicates") << noDuplicates << "mnuExportDubl"
                                   << "bricksDubl.html" << QList<int>{int(Kind::Information)} << "Дублей нет!";
    QTest::newRow("empty register") << QString() << "mnuExportAll"
                                    << "bricksFull.html" << QList<int>{int(Kind::Information)} << "Записей нет!";
    QTest::newRow("save dialog cancelled") << noDuplicates << "mnuExportAll" << QString()
                                           << QList<int>{int(Kind::SaveFile)} << QString();
}

void tst_HtmlReport::exportsThatWriteNothing()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, command);
    QFETCH(QString, answer);
    QFETCH(QList<int>, shown);
    QFETCH(QString, message);

    m_catalogue->exec(QStringLiteral("delete from ItemsCol; delete from Kleima; delete from Zavod"));
    if (!catalogue.isEmpty())
        m_catalogue->exec(catalogue);
    const QString path = answer.isEmpty() ? QString() : m_out.filePath(answer);
    exportReport(command, path);

    QList<int> kinds;
    for (const ScriptedWindowSystem::Call& call : m_ws->calls)
        kinds << int(call.kind);
    QCOMPARE(kinds, shown);
    QCOMPARE(m_ws->texts(Kind::Information), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(filesUnder(m_out.path()), QStringList());
    if (!path.isEmpty())
        m_ws->clear(); // the answer queued for a dialog that rightly never showed

    // Without duplicates the whole collection still goes out.
    if (command == QLatin1String("mnuExportDubl")) {
        const QString full = m_out.filePath(QStringLiteral("bricksFull.html"));
        exportReport(QStringLiteral("mnuExportAll"), full);
        QCOMPARE(m_ws->texts(Kind::Information), QStringList{QStringLiteral("Экспорт коллекции в ") + full + kDone});
        QVERIFY(readAll(full).contains("<td>\xcb\xc8\xc2\xc8\xcd\xda</td>\r\n")); // ЛИВИНЪ
    }
}

// ---------------------------------------------------------------- again, over an earlier export

void tst_HtmlReport::overwritesAnEarlierExport()
{
    const QString path = m_out.filePath(QStringLiteral("bricksFull.html"));
    // What an earlier export left, and more: larger photos than the new ones.
    QVERIFY(QDir(m_out.path()).mkdir(QStringLiteral("PHOTO")));
    const QByteArray large(100000, 'x');
    for (const QString& name : {QStringLiteral("PHOTO/1.jpg"), QStringLiteral("PHOTO/3.jpg")}) {
        QFile file(m_out.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(large);
    }
    QFile earlier(path);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write(QByteArray(200000, 'y'));
    earlier.close();

    exportReport(QStringLiteral("mnuExportAll"), path);
    QCOMPARE(readAll(path), expectedPage(QStringLiteral("bricksFull.html")));
    QCOMPARE(readAll(m_out.filePath(QStringLiteral("PHOTO/1.jpg"))), storedPhotoOf(1));
    QCOMPARE(readAll(m_out.filePath(QStringLiteral("PHOTO/3.jpg"))), QByteArray()); // an empty photograph

    // A second export after a change writes the change, without asking anything.
    m_catalogue->exec(QStringLiteral("update Kleima set tPhoto = x'ffd8ffd9' where idKleimo = 6"));
    exportReport(QStringLiteral("mnuExportAll"), path);
    QCOMPARE(readAll(path), expectedPage(QStringLiteral("bricksFull.html")));
    QCOMPARE(readAll(m_out.filePath(QStringLiteral("PHOTO/6.jpg"))), QByteArray("\xff\xd8\xff\xd9"));
    QCOMPARE(readAll(m_out.filePath(QStringLiteral("PHOTO/7.jpg"))), QByteArray("\xff\xd8\xff\xd9"));
    QCOMPARE(m_ws->callsOf(Kind::MessageBox).size(), 0);
    QCOMPARE(m_ws->texts(Kind::Information).size(), 2);
}

// ---------------------------------------------------------------- ending early

void tst_HtmlReport::pageReplacesTheEarlierOneOnlyWhenComplete()
{
    const QString path = m_out.filePath(QStringLiteral("bricksFull.html"));
    const QByteArray earlier = kEarlierPage;
    QVERIFY(writeEarlierPage(path));

    // While the rows are written the earlier page stays whole under its name.
    QList<bool> earlierKept;
    m_ws->queueProgress([&](int) {
        earlierKept << (readAll(path) == earlier);
        return true;
    });
    exportReport(QStringLiteral("mnuExportAll"), path);
    QCOMPARE(earlierKept, QList<bool>(9, true));
    QCOMPARE(readAll(path), expectedPage(QStringLiteral("bricksFull.html")));
}

void tst_HtmlReport::cancelLeavesTheEarlierPage()
{
    const QString path = m_out.filePath(QStringLiteral("bricksFull.html"));
    const QByteArray earlier = kEarlierPage;
    QVERIFY(writeEarlierPage(path));

    // "Отменить" after the third record.
    m_ws->queueProgress([](int done) { return done < 3; });
    exportReport(QStringLiteral("mnuExportAll"), path);

    QCOMPARE(readAll(path), earlier);
    const QList<ScriptedWindowSystem::Call> progress = m_ws->callsOf(Kind::Progress);
    QCOMPARE(progress.size(), 1);
    QVERIFY(progress.first().cancelled);
    QCOMPARE(progress.first().steps, (QList<int>{0, 1, 2, 3}));
    // Nothing is reported as done, and no error either.
    QCOMPARE(m_ws->callsOf(Kind::Information).size(), 0);
    QCOMPARE(m_ws->callsOf(Kind::Error).size(), 0);
    // No half-written page is left beside it.
    QCOMPARE(QDir(m_out.path()).entryList(QDir::Files), QStringList{QStringLiteral("bricksFull.html")});
}

void tst_HtmlReport::failureStopsWithTheFileNamed_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("failingFile"); // relative to the output folder
    QTest::addColumn<QString>("reportFile");
    QTest::addColumn<QStringList>("writtenBefore"); // photo files the export wrote before the failure

    // The folder's name is taken by a file: no photo can be written.
    QTest::newRow("photo folder name taken") << "PHOTO is a file"
                                             << "PHOTO/1.jpg"
                                             << "bricksFull.html" << QStringList();
    // Writing the first photograph fails as on a full disk.
    QTest::newRow("disk full") << "PHOTO/1.jpg is /dev/full"
                               << "PHOTO/1.jpg"
                               << "bricksFull.html" << QStringList();
    // A later one fails: those before it are written, none after it.
    QTest::newRow("disk full later") << "PHOTO/5.jpg is /dev/full"
                                     << "PHOTO/5.jpg"
                                     << "bricksFull.html"
                                     << QStringList{"PHOTO/1.jpg", "PHOTO/2.jpg", "PHOTO/3.jpg", "PHOTO/4.jpg"};
    // The chosen folder has gone since the dialog.
    QTest::newRow("folder gone") << "nothing"
                                 << "gone/bricksFull.html"
                                 << "gone/bricksFull.html" << QStringList();
    // Nothing may be created in the chosen folder.
    QTest::newRow("folder not writable") << "read-only folder"
                                         << "bricksFull.html"
                                         << "bricksFull.html" << QStringList();
}

void tst_HtmlReport::failureStopsWithTheFileNamed()
{
    QFETCH(QString, setup);
    QFETCH(QString, failingFile);
    QFETCH(QString, reportFile);
    QFETCH(QStringList, writtenBefore);

    const QString path = m_out.filePath(reportFile);
    const QByteArray earlier = kEarlierPage;
    if (!reportFile.contains(QLatin1Char('/')))
        QVERIFY(writeEarlierPage(path));
    if (setup == QLatin1String("PHOTO is a file")) {
        QFile file(m_out.filePath(QStringLiteral("PHOTO")));
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (setup.endsWith(QLatin1String(" is /dev/full"))) {
        QVERIFY(QDir(m_out.path()).mkdir(QStringLiteral("PHOTO")));
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), m_out.filePath(setup.section(QLatin1Char(' '), 0, 0))));
    } else if (setup == QLatin1String("read-only folder")) {
        if (geteuid() == 0)
            QSKIP("the superuser writes into a read-only folder all the same");
        QVERIFY(QFile::setPermissions(m_out.path(), QFile::ReadOwner | QFile::ExeOwner));
    }
    QStringList before = filesUnder(m_out.path());

    exportReport(QStringLiteral("mnuExportAll"), path);
    QFile::setPermissions(m_out.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QStringList errors = m_ws->texts(Kind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(QStringLiteral("«") + m_out.filePath(failingFile) + QStringLiteral("»")),
             qPrintable(errors.first()));
    QCOMPARE(m_ws->callsOf(Kind::Information).size(), 0);
    // The earlier page and the folder are as they were, but for photos written before the failure.
    if (!reportFile.contains(QLatin1Char('/')))
        QCOMPARE(readAll(path), earlier);
    before += writtenBefore;
    before.sort();
    QCOMPARE(filesUnder(m_out.path()), before);
}

QTEST_MAIN(tst_HtmlReport)
#include "tst_htmlreport.moc"
