/*
 * Tests the settings file's reader and writer, working mostly on byte arrays in memory. The read
 * cases parse bytes and look up section and key through both value overloads, the std::optional
 * one and the one taking a default. The write cases apply a flat list of section, key and value
 * triples, compare the rewritten bytes exactly and read every value back. Further cases go through
 * a temporary folder. They check that load and save round-trip and that a failed save throws
 * SettingsError and leaves no file behind. Helper functions build or read raw bytes so the
 * expected data does not pass through the code under test.
 */
#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The settings file's reader and writer: what a file says, and what a
// rewrite changes in it (only the values written).
class tst_IniFile : public QObject {
    Q_OBJECT

private slots:
    void reads_data();
    void reads();
    void readsWindows1251();
    void writes_data();
    void writes();
    void savesAndLoadsThroughAFile();
    void failedSaveLeavesTheOldFile();
};

namespace {

// Windows-1251 bytes of a text, written out here so the test does not use the decoder it checks.
QByteArray cp1251(std::initializer_list<unsigned char> bytes)
{
    QByteArray result;
    for (unsigned char b : bytes)
        result.append(char(b));
    return result;
}

// A file that cannot be opened yields empty bytes, so a missing file fails the comparison that
// follows instead of stopping here.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void tst_IniFile::reads_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("value");

    const QByteArray crlf = "[Kleima]\r\nUsername=Иван\r\nMainX=562\r\n[KleimaTab]\r\nCol1=329\r\n";
    QTest::newRow("CR LF") << crlf << "Kleima"
                           << "MainX" << true << "562";
    QTest::newRow("LF") << QByteArray(crlf).replace("\r\n", "\n") << "KleimaTab"
                        << "Col1" << true << "329";
    QTest::newRow("no break after the last line") << QByteArray("[Kleima]\nMainX=7") << "Kleima"
                                                  << "MainX" << true << "7";
    QTest::newRow("names in other letter case") << QByteArray("[KLEIMA]\r\nusername=Иван\r\n") << "Kleima"
                                                << "UserName" << true << "Иван";
    QTest::newRow("Cyrillic names in other letter case") << QByteArray("[Раздел]\nКлюч=1\n") << "РАЗДЕЛ"
                                                         << "ключ" << true << "1";
    QTest::newRow("empty value is a value") << QByteArray("[Kleima]\nUsername=\nMainX=1\n") << "Kleima"
                                            << "Username" << true << "";
    QTest::newRow("value keeps its blanks and equals signs")
        << QByteArray("[Kleima]\nUsername= a=b \n") << "Kleima"
        << "Username" << true << " a=b ";
    // The key is trimmed but the value keeps the blank after '=', so "  MainX = 5" reads as " 5".
    QTest::newRow("blanks around names") << QByteArray("[ Kleima ]\n  MainX = 5\n") << "Kleima"
                                         << "MainX" << true << " 5";
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[Kleima]\nMainX=3\n") << "Kleima"
                                     << "MainX" << true << "3";
    QTest::newRow("missing section") << crlf << "StatTab1"
                                     << "Col1" << false << "";
    QTest::newRow("missing key") << crlf << "Kleima"
                                 << "MainWS" << false << "";
    QTest::newRow("key of another section") << crlf << "Kleima"
                                            << "Col1" << false << "";
    // MainX comes from the first [Kleima], not from the later [kleima] that also sets it.
    QTest::newRow("first of two sections of one name")
        << QByteArray("[Kleima]\nMainX=1\n[kleima]\nMainX=2\nMainY=3\n") << "Kleima"
        << "MainX" << true << "1";
    QTest::newRow("comment line") << QByteArray("[Kleima]\n;MainX=1\n") << "Kleima"
                                  << ";MainX" << false << "";
    QTest::newRow("key before any section") << QByteArray("MainX=1\n[Kleima]\n") << "Kleima"
                                            << "MainX" << false << "";
}

void tst_IniFile::reads()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(bool, present);
    QFETCH(QString, value);

    const IniFile file = IniFile::fromBytes(bytes);
    // A missing entry gives an empty optional; an empty value gives an optional holding an empty
    // string.
    const std::optional<QString> read = file.value(section, key);
    QCOMPARE(read.has_value(), present);
    if (present)
        QCOMPARE(*read, value);
    // The default comes back only when the entry is missing, so the empty-value row still returns
    // "" rather than "default".
    QCOMPARE(file.value(section, key, QStringLiteral("default")), present ? value : QStringLiteral("default"));
}

void tst_IniFile::readsWindows1251()
{
    // "Пётр Ёлкин №5 «о» — ї" in Windows-1251, as the old program wrote it.
    const QByteArray name = cp1251({0xCF, 0xB8, 0xF2, 0xF0, 0x20, 0xA8, 0xEB, 0xEA, 0xE8, 0xED, 0x20, 0xB9, 0x35,
                                    0x20, 0xAB, 0xEE, 0xBB, 0x20, 0x97, 0x20, 0xBF});
    // The same reader that takes UTF-8 in the other rows decodes these Windows-1251 bytes.
    const IniFile file = IniFile::fromBytes("[Kleima]\r\nUsername=" + name + "\r\nMainX=1\r\n");
    QCOMPARE(file.value(QStringLiteral("Kleima"), QStringLiteral("Username"), {}),
             QStringLiteral("Пётр Ёлкин №5 «о» — ї"));
    QCOMPARE(file.value(QStringLiteral("Kleima"), QStringLiteral("MainX"), {}), QStringLiteral("1"));
    // Rewritten in UTF-8, the name unchanged.
    QCOMPARE(file.toBytes(), QStringLiteral("[Kleima]\r\nUsername=Пётр Ёлкин №5 «о» — ї\r\nMainX=1\r\n").toUtf8());
}

void tst_IniFile::writes_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("writes"); // section, key, value, ...
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("new file") << QByteArray()
                              << QStringList{"Kleima", "Username", "Иван", "Kleima", "MainX", "562",
                                             "KleimaTab", "Col1", "329"}
                              << QStringLiteral("[Kleima]\r\nUsername=Иван\r\nMainX=562\r\n[KleimaTab]\r\nCol1=329\r\n")
                                     .toUtf8();
    QTest::newRow("values replaced in place, everything else kept")
        << QByteArray("; written by hand\r\n[Other]\r\nA=1\r\n\r\n[Kleima]\r\nMainY=5\r\nExtra=x\r\nMainX=4\r\n\r\n"
                      "[Tail]\r\nB=2\r\n")
        << QStringList{"Kleima", "MainX", "10", "Kleima", "MainY", "20"}
        << QByteArray("; written by hand\r\n[Other]\r\nA=1\r\n\r\n[Kleima]\r\nMainY=20\r\nExtra=x\r\nMainX=10\r\n\r\n"
                      "[Tail]\r\nB=2\r\n");
    // A new key goes after the last key of its section, ahead of the blank line that separates it
    // from the next section.
    QTest::newRow("new key at the end of its section, before the blank line")
        << QByteArray("[Kleima]\nMainX=1\n\n[KleimaTab]\nCol1=2\n")
        << QStringList{"Kleima", "MainWS", "0", "KleimaTab", "Col2", "3"}
        << QByteArray("[Kleima]\nMainX=1\nMainWS=0\n\n[KleimaTab]\nCol1=2\nCol2=3\n");
    // The file has no break after its last line, so one is added before the new section.
    QTest::newRow("new section at the end") << QByteArray("[Kleima]\nMainX=1")
                                            << QStringList{"SprTab1", "Col1", "309"}
                                            << QByteArray("[Kleima]\nMainX=1\n[SprTab1]\nCol1=309\n");
    QTest::newRow("names keep the file's letter case")
        << QByteArray("[kleima]\r\nusername=a\r\n") << QStringList{"Kleima", "Username", "b"}
        << QByteArray("[kleima]\r\nusername=b\r\n");
    // A rewritten line loses its blanks: "  MainX = 5" becomes "MainX=6".
    QTest::newRow("blanks around a key") << QByteArray("[Kleima]\r\n  MainX = 5\r\n")
                                         << QStringList{"Kleima", "MainX", "6"}
                                         << QByteArray("[Kleima]\r\nMainX=6\r\n");
    QTest::newRow("empty value") << QByteArray("[Kleima]\r\nUsername=Иван\r\n")
                                 << QStringList{"Kleima", "Username", ""} << QByteArray("[Kleima]\r\nUsername=\r\n");
    // Each CR LF, CR or LF in a value becomes one space, giving "a b c d".
    QTest::newRow("line breaks in a value stay on its line")
        << QByteArray() << QStringList{"Kleima", "Username", "a\r\nb\nc\rd"}
        << QByteArray("[Kleima]\r\nUsername=a b c d\r\n");
}

void tst_IniFile::writes()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, writes);
    QFETCH(QByteArray, after);

    IniFile file = IniFile::fromBytes(before);
    // Steps through whole triples; the i + 2 bound ignores a trailing incomplete one.
    for (qsizetype i = 0; i + 2 < writes.size(); i += 3)
        file.setValue(writes.at(i), writes.at(i + 1), writes.at(i + 2));
    QCOMPARE(file.toBytes(), after);
    // What was written reads back.
    for (qsizetype i = 0; i + 2 < writes.size(); i += 3) {
        // The alternation tries \r\n first, so a CR LF becomes one space, matching the writer.
        const QString expected = QString(writes.at(i + 2)).replace(QRegularExpression("\r\n|\r|\n"), " ");
        QCOMPARE(IniFile::fromBytes(after).value(writes.at(i), writes.at(i + 1), QStringLiteral("?")), expected);
    }
}

void tst_IniFile::savesAndLoadsThroughAFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("conf.ini"));
    // Loading a path that does not exist gives a file with no lines rather than an error.
    QVERIFY(IniFile::load(path).lines().isEmpty()); // no file yet

    IniFile file;
    file.setValue(QStringLiteral("Kleima"), QStringLiteral("Username"), QStringLiteral("Ёлкин"));
    file.save(path);
    QCOMPARE(readAll(path), QStringLiteral("[Kleima]\r\nUsername=Ёлкин\r\n").toUtf8());

    file.setValue(QStringLiteral("Kleima"), QStringLiteral("MainX"), QStringLiteral("1"));
    file.save(path);
    QCOMPARE(IniFile::load(path).toBytes(), file.toBytes());
    // The temporary file it wrote first has become the file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"conf.ini"});
}

void tst_IniFile::failedSaveLeavesTheOldFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString missingFolder = dir.filePath(QStringLiteral("gone/conf.ini"));
    IniFile file;
    file.setValue(QStringLiteral("Kleima"), QStringLiteral("MainX"), QStringLiteral("1"));
    try {
        file.save(missingFolder);
        QFAIL("saved into a folder that does not exist");
    } catch (const SettingsError& failure) {
        // The save throws SettingsError naming the full path and does not create the missing
        // folder.
        QCOMPARE(failure.message(), QStringLiteral("Unable to write to ") + missingFolder);
    }

    // A file that is a folder cannot be replaced: it stays as it was.
    const QString folderNamedLikeTheFile = dir.filePath(QStringLiteral("conf.ini"));
    // A folder holding a file stands at the target path, so the save cannot replace it.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("conf.ini")));
    QFile inside(folderNamedLikeTheFile + QStringLiteral("/inside"));
    QVERIFY(inside.open(QIODevice::WriteOnly));
    inside.close();
    QVERIFY_THROWS_EXCEPTION(SettingsError, file.save(folderNamedLikeTheFile));
    QVERIFY(QFileInfo(folderNamedLikeTheFile).isDir());
    QVERIFY(QFile::exists(folderNamedLikeTheFile + QStringLiteral("/inside")));
    // With Files and Hidden no entry is listed, so the failed save left no temporary or partial
    // file; the folder is not counted.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Runs without a GUI, since IniFile needs no widgets.
QTEST_GUILESS_MAIN(tst_IniFile)
#include "tst_inifile.moc"
