/*
 * Runs the whole program against a test catalogue, several times within one test as a user would:
 * start, edit, close and start again. It compares conf.ini byte by byte with what settingsFile
 * builds from the expected name, window bounds and fifteen column widths. init fills the catalogue
 * with one country, region, town, maker, stamp and collection item, and it makes a scripted window
 * system that answers dialogs from a queue. Each test then calls start or startShown, which
 * replace the Program, so one test can hold several runs. cleanup fails a test that left a queued
 * dialog answer unused.
 */
#include "DataModule.h"
#include "GridGestures.h"
#include "GridView.h"
#include "MainWindow.h"
#include "Program.h"
#include "ScriptedWindowSystem.h"
#include "TestCatalogue.h"
#include "TypeText.h"
#include "catalogue/KleimaTab.h"
#include "catalogue/KleimoDetails.h"
#include "dialogs/FrmLogin.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using Kind = ScriptedWindowSystem::Kind;

// The settings file and the registration dialog across whole runs of the
// program: start, use, close, start again, with conf.ini read byte by byte.
class tst_Settings : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void registrationDialog();
    void firstRun_data();
    void firstRun();
    void damagedValueEndsStartUp_data();
    void damagedValueEndsStartUp();
    void oddFilesStillStart_data();
    void oddFilesStillStart();
    void windowBoundsAndState_data();
    void windowBoundsAndState();
    void maximisedWindowComesBackMaximised();
    void columnWidthSurvivesARestart_data();
    void columnWidthSurvivesARestart();
    void rewritesAnOlderFile_data();
    void rewritesAnOlderFile();
    void readOnlyFolderOnRegistration();
    void readOnlyFolderOnClose();

private:
    TfrmMainRus* window() const { return m_program->context().frmMainRus; }
    TMyData& data() const { return *m_program->context().MyData; }
    // A run of the program in the catalogue's folder; false when start-up failed.
    bool start();
    void startShown();
    // The user closes the main window with its close box.
    void closeWindow();
    // Saves the first stamp's collection record through the "Клейма" tab, as a user edits it.
    void saveFirstRecord();
    QString storedOwner() const;
    QByteArray settingsBytes() const;
    static GridColumn* column(TfrmMainRus* window, const QString& name);

    std::unique_ptr<TestCatalogue> m_catalogue;
    std::unique_ptr<ScriptedWindowSystem> m_ws;
    std::unique_ptr<Program> m_program;
    // This is the row id of the collection record that init inserts. storedOwner reads that
    // record's owner back.
    qint64 m_item = 0;
};

namespace {

// Key, design width and column of the fifteen kept widths, in the file's order.
struct Width {
    const char* section;
    const char* key;
    // design is the width the grid column is built with. designWidths also takes it as the value
    // the fixture's file holds.
    int design;
    const char* column;
};
// The order of this list is the order in which settingsFile writes sections and keys, and index i
// names the i-th entry of every widths list. Entries of one section must stay together, because a
// new header opens each time the section changes.
const QList<Width> kWidths = {
    {"KleimaTab", "Col1", 329, "cxGrid1DBKleimaCol1"}, {"KleimaTab", "Col2", 114, "cxGrid1DBKleimaCol2"},
    {"KleimaTab", "Col3", 115, "cxGrid1DBKleimaCol3"}, {"KleimaTab", "Col4", 102, "cxGrid1DBKleimaCol4"},
    {"ZavodTab", "Col1", 86, "cxGrid2DBZavodCol1"},    {"ZavodTab", "Col2", 105, "cxGrid2DBZavodCol2"},
    {"ZavodTab", "Col3", 91, "cxGrid2DBZavodCol3"},    {"ZavodTab", "Col4", 67, "cxGrid2DBZavodCol4"},
    {"StatTab1", "Col1", 329, "cxGrid3DBStatCol1"},    {"StatTab1", "Col2", 164, "cxGrid3DBStatCol2"},
    {"StatTab2", "Col1", 361, "cxGrid4DBStatCol1"},    {"StatTab2", "Col2", 115, "cxGrid4DBStatCol2"},
    {"SprTab1", "Col1", 309, "cxGrid5DBSprCol1"},      {"SprTab2", "Col1", 351, "cxGrid6DBSprCol1"},
    {"SprTab3", "Col1", 311, "cxGrid7DBSprCol1"},
};

// These are window bounds as SaveSettings writes them. The defaults are the design position and a
// 1022×772 window in state 0. In windowBoundsAndState, states 0, 1 and 2 map to normal, minimised
// and maximised.
struct Bounds {
    int x = TfrmMainRus::kDesignLeft;
    int y = TfrmMainRus::kDesignTop;
    int width = 1022;
    int height = 772;
    int state = 0;
};

// The file SaveSettings writes afresh: sections and keys in their order, CR LF.
QByteArray settingsFile(const QString& name, const Bounds& bounds, const QList<int>& widths)
{
    // MainH receives the width and MainW receives the height, matching the mainH and mainW columns
    // of windowBoundsAndState. For kWidths, the main section is followed by KleimaTab and ZavodTab
    // with four keys each, StatTab1 and StatTab2 with two each, and three SprTab sections with one
    // each.
    QString text = QStringLiteral("[Kleima]\r\nUsername=%1\r\nMainX=%2\r\nMainY=%3\r\nMainH=%4\r\nMainW=%5\r\nMainWS=%6\r\n")
                       .arg(name)
                       .arg(bounds.x)
                       .arg(bounds.y)
                       .arg(bounds.width)
                       .arg(bounds.height)
                       .arg(bounds.state);
    QString section;
    for (int i = 0; i < kWidths.size(); ++i) {
        // A header is written only when the section differs from the previous entry's. Because the
        // loop starts from an empty name, the first entry always opens a header.
        if (section != QLatin1String(kWidths[i].section)) {
            section = QLatin1String(kWidths[i].section);
            text += QLatin1Char('[') + section + QStringLiteral("]\r\n");
        }
        text += QStringLiteral("%1=%2\r\n").arg(QLatin1String(kWidths[i].key)).arg(widths.at(i));
    }
    // Expected files are compared as UTF-8 bytes, so the program must also write a Cyrillic name
    // in UTF-8.
    return text.toUtf8();
}

// The widths of the fixture's file, and of the grids as they are built: what a first run's
// "Войти" writes.
QList<int> designWidths()
{
    QList<int> widths;
    for (const Width& w : kWidths)
        widths << w.design;
    return widths;
}

// The widths a file without them gives: the defaults, 311 for each dictionary column.
QList<int> defaultWidths()
{
    QList<int> widths = designWidths();
    // The three SprTab entries are 309, 351 and 311 by design, and here all three become 311;
    // every other entry keeps its design width.
    for (int i = 0; i < kWidths.size(); ++i)
        if (QByteArray(kWidths[i].section).startsWith("SprTab"))
            widths[i] = 311;
    return widths;
}

// Without write access to the folder while it lives, also for root, who may write anywhere:
// the effective user becomes "nobody", to whom the folder is read-only.
class ReadOnlyFolder {
public:
    // The constructor removes every write bit but keeps the folder listable. Under root, it then
    // switches the effective user, and m_wasRoot records only a successful switch, so the
    // destructor restores root just then.
    explicit ReadOnlyFolder(const QString& folder) : m_folder(QFile::encodeName(folder))
    {
        ::chmod(m_folder.constData(), 0555);
        if (::geteuid() == 0)
            m_wasRoot = ::seteuid(65534) == 0;
    }
    // Root is restored before the chmod, because only the folder's owner or root may change its
    // mode. The 0700 mode makes the folder writable for its owner again.
    ~ReadOnlyFolder()
    {
        if (m_wasRoot)
            (void)::seteuid(0);
        ::chmod(m_folder.constData(), 0700);
    }
    // Copying is disabled, because a copy's destructor would restore the user and the mode a
    // second time.
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    QByteArray m_folder;
    bool m_wasRoot = false;
};

// A screen smaller than the window's minimum cannot show it maximised (the offscreen one is).
bool screenHoldsTheMinimum(const QWidget* window)
{
    // This compares the screen's free area with the main window's minimum size. Where it is false,
    // the tests skip the state checks that would follow showing the window.
    const QSize available = window->screen()->availableGeometry().size();
    return available.width() >= TfrmMainRus::kMinWidth && available.height() >= TfrmMainRus::kMinHeight;
}

QStringList filesIn(const QString& folder)
{
    // The listing includes hidden files and is sorted by name, so two listings are equal only when
    // no file was added or removed, hidden ones included.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

void tst_Settings::init()
{
    m_catalogue = std::make_unique<TestCatalogue>();
    // The new folder already holds a registered conf.ini, and the first-run tests delete it.
    QVERIFY(m_catalogue->isValid());
    TestCatalogue& c = *m_catalogue;
    // The literal 1s assume that each dictionary row is the first row of its table in a fresh
    // catalogue, and so has id 1.
    c.exec(QStringLiteral("insert into sprStrana (tStrana) values ('Россия');"
                          "insert into sprGubernia (tGubernia, lnkStrana) values ('Тверская', 1);"
                          "insert into sprGorod (tGorod, lnkGubernia) values ('Торжок', 1)"));
    const qint64 zavod = c.insert(QStringLiteral("insert into Zavod (lnkStrana, lnkGubernia, lnkGorod, tLName, tFName, "
                                                 "tMName) values (1, 1, 1, 'Баженов', 'Николай', 'Степанович')"));
    const qint64 stamp =
        c.insert(QStringLiteral("insert into Kleima (lnkZavod, tText) values (?, 'БАЖЕНОВЪ')"), {zavod});
    // The item starts with the owner 'прежний', so a different owner later shows that the save
    // wrote it.
    m_item = c.insert(
        QStringLiteral("insert into ItemsCol (lnkKleimo, tInCol, tDubl, tOwner) values (?, 1, 0, 'прежний')"), {stamp});
    // No Program is made here. Each test starts one itself through start, after it has prepared
    // the file or queued its dialog answers.
    m_ws = std::make_unique<ScriptedWindowSystem>();
}

void tst_Settings::cleanup()
{
    // A dialog answer still queued means the program never showed a dialog that the test expected.
    if (m_ws) {
        QCOMPARE(m_ws->pendingAnswers(), 0);
    }
    m_program.reset();
    m_ws.reset();
    m_catalogue.reset();
}

bool tst_Settings::start()
{
    // The previous run is destroyed before the next is built, so two Programs never exist at once
    // over the same window system and folder.
    m_program.reset();
    m_program = std::make_unique<Program>(*m_ws, m_catalogue->folder());
    return m_program->startUp();
}

void tst_Settings::startShown()
{
    QVERIFY(start());
    m_program->showMainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window()));
}

void tst_Settings::closeWindow()
{
    // close returns whether the window accepted the close. The tests read conf.ini right after
    // this, so the settings must be written on this path.
    QVERIFY(window()->close());
    QVERIFY(!window()->isVisible());
}

GridColumn* tst_Settings::column(TfrmMainRus* window, const QString& name)
{
    return window->findChild<GridColumn*>(name);
}

void tst_Settings::saveFirstRecord()
{
    // The helper selects row 0 of the stamp list, opens the record editor and clicks its save
    // button. The save stores the current user name as the item's owner, as firstRun checks
    // through storedOwner.
    KleimaTab* tab = window()->TabSheet1();
    GridGestures::clickRow(tab->listView(), 0);
    tab->btnKleimoEditKleimoClick();
    QTest::mouseClick(tab->details()->btnKleimoSave, Qt::LeftButton);
}

QString tst_Settings::storedOwner() const
{
    const QVariant owner = m_catalogue->scalar(QStringLiteral("select tOwner from ItemsCol where idItem = ?"), {m_item});
    // A NULL owner reads as "<null>", which no test expects, so it fails against a typed name and
    // against an empty name alike.
    return owner.isNull() ? QStringLiteral("<null>") : owner.toString();
}

QByteArray tst_Settings::settingsBytes() const
{
    QFile file(m_catalogue->settingsPath());
    // A missing or unreadable file reads as "<no file>". firstRun expects exactly that when the
    // close box ended registration.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

// ---------------------------------------------------------------- registration

void tst_Settings::registrationDialog()
{
    // With conf.ini gone, start-up must ask for a name. The queued handler receives the dialog the
    // program asks the window system to show, and checked proves the handler ran.
    QVERIFY(QFile::remove(m_catalogue->settingsPath()));
    bool checked = false;
    m_ws->queueDialog([this, &checked](QDialog& dialog) {
        auto* login = qobject_cast<TfrmLogin*>(&dialog);
        QVERIFY(login);
        QCOMPARE(login, m_program->context().frmLogin);
        QCOMPARE(login->windowTitle(), QStringLiteral("Регистрация"));
        QCOMPARE(login->Label1->text(), QStringLiteral("Добро пожаловать!"));
        QVERIFY(login->Label1->font().bold());
        QVERIFY(login->Label1->font().pointSizeF() > login->Label2->font().pointSizeF());
        QVERIFY(login->Label1->alignment() & Qt::AlignHCenter);
        QCOMPARE(login->Label2->text(), QStringLiteral("Укажите Ваше имя"));
        QCOMPARE(login->Label2->parentWidget(), login->Panel1);
        QCOMPARE(login->fldLogin->parentWidget(), login->Panel1);
        QCOMPARE(login->fldLogin->text(), QString());
        QCOMPARE(login->btnStart->text(), QStringLiteral("Войти"));
        QVERIFY(login->btnStart->isDefault());

        // The user sees the dialog, types at once and presses Enter.
        login->show();
        QVERIFY(QTest::qWaitForWindowActive(login));
        // The dialog has a fixed size of 306×159, since equal minimum and maximum sizes leave
        // nothing to resize.
        QCOMPARE(login->size(), QSize(306, 159));
        QCOMPARE(login->minimumSize(), login->maximumSize());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(login->fldLogin));
        typeText(login->fldLogin, QStringLiteral("Ёлкин Пётр"));
        QTest::keyClick(login->fldLogin, Qt::Key_Return);
        QVERIFY(!login->isVisible());
        QCOMPARE(login->result(), 1);
        // Written at once, before the catalogue opens.
        QVERIFY(QFile::exists(m_catalogue->settingsPath()));
        QVERIFY(!m_program->context().MyData->ADOConnection.isOpen());
        checked = true;
    });
    QVERIFY(start());
    QVERIFY(checked);
    // Start-up made a single window-system call, the login dialog recorded under its object name.
    QCOMPARE(m_ws->calls.size(), 1);
    QCOMPARE(m_ws->calls.first().kind, Kind::Dialog);
    QCOMPARE(m_ws->calls.first().text, QStringLiteral("frmLogin"));
    QCOMPARE(data().UserName, QStringLiteral("Ёлкин Пётр"));
}

void tst_Settings::firstRun_data()
{
    QTest::addColumn<bool>("pressStart");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("user");

    // Leading, doubled and trailing spaces are kept as typed. The close-box row types a text that
    // must never be saved, and it leaves the name as "noname".
    QTest::newRow("name typed, \"Войти\"") << true << QStringLiteral(" Иван  Петров ") << QStringLiteral(" Иван  Петров ");
    QTest::newRow("empty name, \"Войти\"") << true << QString() << QString();
    QTest::newRow("close box") << false << QStringLiteral("не записано") << QStringLiteral("noname");
}

void tst_Settings::firstRun()
{
    QFETCH(bool, pressStart);
    QFETCH(QString, typed);
    QFETCH(QString, user);

    QVERIFY(QFile::remove(m_catalogue->settingsPath()));
    m_ws->queueDialog([pressStart, typed](QDialog& dialog) {
        auto* login = qobject_cast<TfrmLogin*>(&dialog);
        login->fldLogin->setText(typed);
        if (pressStart)
            QTest::mouseClick(login->btnStart, Qt::LeftButton);
        else
            login->reject();
    });
    startShown();
    QCOMPARE(m_ws->callsOf(Kind::Dialog).size(), 1);
    QCOMPARE(data().UserName, user);
    // "Войти" writes the design values with the name at once; the close box writes nothing yet.
    const QByteArray firstFile = settingsFile(user, Bounds(), designWidths());
    QCOMPARE(settingsBytes(), pressStart ? firstFile : QByteArray("<no file>"));

    // The name, exactly as typed or empty, goes into the collection records written from now on.
    saveFirstRecord();
    QCOMPARE(storedOwner(), user);

    // Only left and top come from the window. Width, height and state keep the Bounds defaults of
    // the design size and the normal state.
    Bounds closed;
    closed.x = window()->x();
    closed.y = window()->y();
    closeWindow();
    // Without a file at start-up the columns took the defaults.
    QCOMPARE(settingsBytes(), settingsFile(user, closed, pressStart ? designWidths() : defaultWidths()));

    // Later starts read the file without asking, the empty name as empty.
    m_ws->clear();
    // clear drops the first run's recorded calls, so the count below covers the second start
    // alone.
    startShown();
    QCOMPARE(m_ws->calls.size(), 0);
    QCOMPARE(data().UserName, user);
    QCOMPARE(m_ws->texts(Kind::Error), QStringList());
}

void tst_Settings::oddFilesStillStart_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<int>("stampColumnWidth");

    // The 4096 bytes come from a fixed formula of the index, so every run gets the same bytes. The
    // expected values are the fallbacks: the name "noname" and the design width 329.
    QByteArray garbage(4096, '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919 + 13) % 256);
    QTest::newRow("garbage bytes") << garbage << "noname" << 329;
    // 10 << 20 puts 10 MiB of 'x' under an unknown key, and the width that follows it must still
    // be read.
    QTest::newRow("a 10 MB line") << QByteArray("[Kleima]\r\nUsername=tester\r\nNote=") + QByteArray(10 << 20, 'x') +
                                         QByteArray("\r\n[KleimaTab]\r\nCol1=200\r\n")
                                  << "tester" << 200;
    QTest::newRow("duplicate keys: the first counts")
        << QByteArray("[Kleima]\r\nUsername=первый\r\nUsername=второй\r\n[KleimaTab]\r\nCol1=250\r\nCol1=90\r\n")
        << "первый" << 250;
    // Negative positions, sizes and widths start without an error. The width keeps its design
    // value of 329, and the window is held at its minimum, as checked below.
    QTest::newRow("negative numbers")
        << QByteArray("[Kleima]\r\nUsername=tester\r\nMainX=-300\r\nMainH=-5\r\nMainW=-9\r\n[KleimaTab]\r\nCol1=-40\r\n")
        << "tester" << 329;
    // 2000000000 fits in an int, yet the width stays at 329.
    QTest::newRow("a width no screen shows")
        << QByteArray("[Kleima]\r\nUsername=tester\r\n[KleimaTab]\r\nCol1=2000000000\r\n") << "tester" << 329;
}

void tst_Settings::oddFilesStillStart()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, userName);
    QFETCH(int, stampColumnWidth);

    m_catalogue->writeFile(QStringLiteral("conf.ini"), bytes);
    startShown();
    QCOMPARE(m_ws->texts(Kind::Error), QStringList());
    QCOMPARE(data().UserName, userName);
    QCOMPARE(column(window(), QStringLiteral("cxGrid1DBKleimaCol1"))->width(), stampColumnWidth);
    QVERIFY(window()->width() >= TfrmMainRus::kMinWidth);
    QVERIFY(window()->height() >= TfrmMainRus::kMinHeight);
    // Closing writes a file the next start reads without a word.
    closeWindow();
    // The second start reads the file that the first close wrote, so the odd input must not come
    // back in a form that fails.
    QVERIFY(start());
    QCOMPARE(m_ws->texts(Kind::Error), QStringList());
    QCOMPARE(data().UserName, userName);
}

void tst_Settings::damagedValueEndsStartUp_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("damaged");
    QTest::addColumn<QString>("message");

    // Each row swaps one line of the registered file for a damaged one, and the error quotes the
    // value in single quotes, the empty one included. Only decimal digits within int range pass,
    // so 0x2, 16.5, "1 311" and 99999999999 all fail.
    QTest::newRow("letters") << QByteArray("MainX=562") << QByteArray("MainX=abc") << "'abc' is not a valid integer value";
    QTest::newRow("empty") << QByteArray("MainW=772") << QByteArray("MainW=") << "'' is not a valid integer value";
    QTest::newRow("fraction") << QByteArray("Col2=164") << QByteArray("Col2=16.5")
                              << "'16.5' is not a valid integer value";
    QTest::newRow("hexadecimal") << QByteArray("MainWS=0") << QByteArray("MainWS=0x2")
                                 << "'0x2' is not a valid integer value";
    QTest::newRow("beyond an integer") << QByteArray("MainH=1022") << QByteArray("MainH=99999999999")
                                       << "'99999999999' is not a valid integer value";
    // replace changes every occurrence, so the header in the line limits the change to SprTab3's
    // key.
    QTest::newRow("grouped digits") << QByteArray("[SprTab3]\r\nCol1=311") << QByteArray("[SprTab3]\r\nCol1=1 311")
                                    << "'1 311' is not a valid integer value";
}

void tst_Settings::damagedValueEndsStartUp()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, damaged);
    QFETCH(QString, message);

    QByteArray bytes = TestCatalogue::registeredSettings();
    // Checking that the line is present keeps a row from passing with an unchanged file.
    QVERIFY(bytes.contains(line));
    bytes.replace(line, damaged);
    m_catalogue->writeFile(QStringLiteral("conf.ini"), bytes);

    QVERIFY(!start());
    QCOMPARE(m_ws->texts(Kind::Error), QStringList{message});
    // The one error message is the only call start-up made to the window system.
    QCOMPARE(m_ws->calls.size(), 1);
    // Before the catalogue opens; the window never shows; the file stays as it was.
    QVERIFY(!data().ADOConnection.isOpen());
    QVERIFY(!window()->isVisible());
    QCOMPARE(settingsBytes(), bytes);
}

void tst_Settings::windowBoundsAndState_data()
{
    QTest::addColumn<QString>("mainH"); // the width
    QTest::addColumn<QString>("mainW"); // the height
    QTest::addColumn<QString>("mainWS");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("state");

    // A width of 500 comes back as 1022, and a height of 300 comes back as 772. The value " 900",
    // with a leading space, still reads as 900. Maximised rows expect no size.
    QTest::newRow("narrower than the minimum") << "500" << "772" << "0" << QSize(1022, 772) << 0;
    QTest::newRow("lower than the minimum") << "1100" << "300" << "0" << QSize(1100, 772) << 0;
    QTest::newRow("larger") << "1200" << " 900" << "0" << QSize(1200, 900) << 0;
    QTest::newRow("minimised") << "1100" << "800" << "1" << QSize(1100, 800) << 1;
    QTest::newRow("maximised") << "1100" << "800" << "2" << QSize() << 2;
    // MainWS values outside 0–2 start as the normal state and are written back as 0.
    QTest::newRow("state 3") << "1100" << "800" << "3" << QSize(1100, 800) << 0;
    QTest::newRow("state -1") << "1100" << "800" << "-1" << QSize(1100, 800) << 0;
}

void tst_Settings::windowBoundsAndState()
{
    QFETCH(QString, mainH);
    QFETCH(QString, mainW);
    QFETCH(QString, mainWS);
    QFETCH(QSize, size);
    QFETCH(int, state);

    m_catalogue->writeFile(QStringLiteral("conf.ini"),
                           QStringLiteral("[Kleima]\r\nUsername=Иван\r\nMainX=10\r\nMainY=15\r\nMainH=%1\r\nMainW=%2\r\n"
                                          "MainWS=%3\r\n")
                               .arg(mainH, mainW, mainWS)
                               .toUtf8());
    QVERIFY(start());
    // states maps MainWS values 0, 1 and 2, and a row's expected state indexes into it, so every
    // row must expect one of those three.
    const Qt::WindowStates states[] = {Qt::WindowNoState, Qt::WindowMinimized, Qt::WindowMaximized};
    // The state is set before showing. It is checked again after showing only where the screen can
    // hold the minimum size.
    QCOMPARE(window()->windowState(), states[state]);
    m_program->showMainWindow();
    if (screenHoldsTheMinimum(window()))
        QTRY_COMPARE(window()->windowState(), states[state]);
    if (state == 0) {
        QTRY_COMPARE(window()->size(), size);
        // Centred, whatever left and top the file holds.
        const QPoint offset = window()->frameGeometry().center() - window()->screen()->availableGeometry().center();
        QVERIFY2(qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1,
                 qPrintable(QStringLiteral("off centre by %1,%2").arg(offset.x()).arg(offset.y())));
    }

    // Closing writes the state it is in; a state the file should not hold comes back as normal.
    if (state == 2 && !screenHoldsTheMinimum(window()))
        return; // shown, the maximised window was made larger than the screen, which ends that state
    closeWindow();
    const QByteArray written = settingsBytes();
    // Only the MainWS line is checked, because left and top are recentred and vary between runs.
    QVERIFY2(written.contains(QByteArray("\r\nMainWS=") + QByteArray::number(state) + "\r\n"), written.constData());
    QCOMPARE(m_ws->texts(Kind::Error), QStringList());
}

void tst_Settings::maximisedWindowComesBackMaximised()
{
    startShown();
    window()->showMaximized();
    QTRY_VERIFY(window()->windowState() & Qt::WindowMaximized);
    // The test waits until the size differs from the design 1022×772, so the bounds captured next
    // are the maximised ones.
    QTRY_VERIFY(window()->width() > 1022 || window()->height() > 772);
    Bounds maximised{window()->x(), window()->y(), window()->width(), window()->height(), 2};
    closeWindow();
    // The maximised window's own bounds, and state 2.
    QCOMPARE(settingsBytes(), settingsFile(QString::fromLatin1(TestCatalogue::kRegisteredUser), maximised,
                                           designWidths()));

    QVERIFY(start());
    QCOMPARE(window()->windowState(), Qt::WindowMaximized);
    m_program->showMainWindow();
    if (screenHoldsTheMinimum(window()))
        QTRY_COMPARE(window()->windowState(), Qt::WindowMaximized);
    QCOMPARE(m_ws->texts(Kind::Error), QStringList());
}

void tst_Settings::columnWidthSurvivesARestart_data()
{
    QTest::addColumn<int>("index");
    // Each row covers one kept width and is named after its column, so each of the fifteen columns
    // is tested alone.
    for (int i = 0; i < kWidths.size(); ++i)
        QTest::newRow(kWidths[i].column) << i;
}

void tst_Settings::columnWidthSurvivesARestart()
{
    QFETCH(int, index);
    const Width& which = kWidths[index];

    startShown();
    GridColumn* widened = column(window(), QLatin1String(which.column));
    QVERIFY(widened);
    QCOMPARE(widened->width(), which.design);

    // The user drags the column's right edge.
    auto* grid = qobject_cast<GridView*>(widened->parent());
    QVERIFY(grid);
    // The header section is the column's index in its view. For KleimaTab's Col1, resizing as a
    // user's drag would takes the width from 329 to 406.
    const int section = widened->index();
    grid->horizontalHeader()->resizeSection(section, which.design + 77);
    QCOMPARE(widened->width(), which.design + 77);

    Bounds closed;
    closed.x = window()->x();
    closed.y = window()->y();
    QList<int> widths = designWidths();
    // Only the dragged entry of the expected file changes, by the same 77 pixels.
    widths[index] = which.design + 77;
    closeWindow();
    QCOMPARE(settingsBytes(), settingsFile(QString::fromLatin1(TestCatalogue::kRegisteredUser), closed, widths));

    startShown();
    QCOMPARE(column(window(), QLatin1String(which.column))->width(), which.design + 77);
    // The width is also read through the view's own columnWidth, so the restored width must reach
    // the header as well as the column object.
    QCOMPARE(qobject_cast<GridView*>(column(window(), QLatin1String(which.column))->parent())->columnWidth(section),
             which.design + 77);
    // The others as they were.
    for (int i = 0; i < kWidths.size(); ++i) {
        if (i != index)
            QCOMPARE(column(window(), QLatin1String(kWidths[i].column))->width(), kWidths[i].design);
    }
}

void tst_Settings::rewritesAnOlderFile_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QByteArray>("after"); // %X and %Y: the window's left and top at closing

    // "Пётр Ёлкин" in Windows-1251, from a file the old program wrote.
    const QByteArray cp1251Name("\xCF\xB8\xF2\xF0 \xA8\xEB\xEA\xE8\xED");
    // The sections present in the old file keep their place and values, and the name is rewritten
    // as UTF-8. Every missing section is appended after them in kWidths order with default widths,
    // the SprTab columns at 311.
    QTest::newRow("Windows-1251, CR LF")
        << QByteArray("[Kleima]\r\nUsername=" + cp1251Name + "\r\nMainX=5\r\nMainY=6\r\nMainH=1022\r\nMainW=772\r\n"
                      "MainWS=0\r\n[StatTab1]\r\nCol1=200\r\nCol2=100\r\n")
        << QStringLiteral("Пётр Ёлкин")
        << QStringLiteral("[Kleima]\r\nUsername=Пётр Ёлкин\r\nMainX=%X\r\nMainY=%Y\r\nMainH=1022\r\nMainW=772\r\n"
                          "MainWS=0\r\n[StatTab1]\r\nCol1=200\r\nCol2=100\r\n"
                          "[KleimaTab]\r\nCol1=329\r\nCol2=114\r\nCol3=115\r\nCol4=102\r\n"
                          "[ZavodTab]\r\nCol1=86\r\nCol2=105\r\nCol3=91\r\nCol4=67\r\n"
                          "[StatTab2]\r\nCol1=361\r\nCol2=115\r\n"
                          "[SprTab1]\r\nCol1=311\r\n[SprTab2]\r\nCol1=311\r\n[SprTab3]\r\nCol1=311\r\n")
               .toUtf8();
    // The LF file keeps its comment, blank lines, letter case, unknown keys and unknown section.
    // Missing keys are added after the existing keys of their section in the program's spelling,
    // and missing sections are appended at the end, all with LF.
    QTest::newRow("LF, other letter case, unknown keys and sections")
        << QByteArray("; kept\n[kleima]\nusername=Анна\nTheme=dark\nmainx=1\n\n[Другое]\nКлюч=значение\n\n"
                      "[KLEIMATAB]\ncol2=150\n\n[SprTab3]\nCol1=280\n")
        << QStringLiteral("Анна")
        << QStringLiteral("; kept\n[kleima]\nusername=Анна\nTheme=dark\nmainx=%X\nMainY=%Y\nMainH=1022\nMainW=772\n"
                          "MainWS=0\n\n[Другое]\nКлюч=значение\n\n"
                          "[KLEIMATAB]\ncol2=150\nCol1=329\nCol3=115\nCol4=102\n\n[SprTab3]\nCol1=280\n"
                          "[ZavodTab]\nCol1=86\nCol2=105\nCol3=91\nCol4=67\n"
                          "[StatTab1]\nCol1=329\nCol2=164\n[StatTab2]\nCol1=361\nCol2=115\n"
                          "[SprTab1]\nCol1=311\n[SprTab2]\nCol1=311\n")
               .toUtf8();
}

void tst_Settings::rewritesAnOlderFile()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, user);
    QFETCH(QByteArray, after);

    m_catalogue->writeFile(QStringLiteral("conf.ini"), before);
    startShown();
    QCOMPARE(data().UserName, user);
    // The lower-case col2 under [KLEIMATAB] must still set the column, so keys and sections are
    // matched without regard to case.
    QCOMPARE(column(window(), QStringLiteral("cxGrid1DBKleimaCol2"))->width(), before.contains("col2=150") ? 150 : 114);
    QCOMPARE(column(window(), QStringLiteral("cxGrid3DBStatCol1"))->width(), before.contains("Col1=200") ? 200 : 329);
    QCOMPARE(column(window(), QStringLiteral("cxGrid4DBStatCol1"))->width(), 361);

    // Left and top are read before closing and substituted for %X and %Y, because start-up centres
    // the window and the file's values do not survive.
    const QByteArray x = QByteArray::number(window()->x());
    const QByteArray y = QByteArray::number(window()->y());
    closeWindow();
    QCOMPARE(settingsBytes(), QByteArray(after).replace("%X", x).replace("%Y", y));
}

// ---------------------------------------------------------------- a folder that cannot be written

void tst_Settings::readOnlyFolderOnRegistration()
{
    QVERIFY(QFile::remove(m_catalogue->settingsPath()));
    const QString folder = m_catalogue->folder();
    // The folder becomes read-only only inside the handler, while the dialog is up, so writing the
    // file on "Войти" is what fails. The folder is writable again when the handler returns.
    m_ws->queueDialog([folder](QDialog& dialog) {
        auto* login = qobject_cast<TfrmLogin*>(&dialog);
        login->fldLogin->setText(QStringLiteral("Иван"));
        ReadOnlyFolder readOnly(folder);
        QTest::mouseClick(login->btnStart, Qt::LeftButton);
        QVERIFY(!login->isVisible());
    });
    // Reported, and start-up goes on with the name entered.
    QVERIFY(start());
    QCOMPARE(m_ws->texts(Kind::Error), QStringList{QStringLiteral("Unable to write to ") + m_catalogue->settingsPath()});
    QCOMPARE(data().UserName, QStringLiteral("Иван"));
    QVERIFY(data().ADOConnection.isOpen());
    QVERIFY(!QFile::exists(m_catalogue->settingsPath()));
    // Nothing half-written left behind either.
    QVERIFY2(filesIn(folder).filter(QStringLiteral("conf.ini")).isEmpty(), qPrintable(filesIn(folder).join(' ')));
}

void tst_Settings::readOnlyFolderOnClose()
{
    startShown();
    // The listing taken before closing is compared at the end, so a failed save that left a new
    // file behind would show.
    const QStringList files = filesIn(m_catalogue->folder());
    {
        // The scope ends the read-only state as soon as the window has closed, before the checks
        // read the folder.
        ReadOnlyFolder readOnly(m_catalogue->folder());
        // The resize gives the save bounds that differ from the file's.
        window()->resize(1200, 900);
        // The user can always end the program: the window closes after the error is shown.
        QVERIFY(window()->close());
        QVERIFY(!window()->isVisible());
    }
    QCOMPARE(m_ws->texts(Kind::Error), QStringList{QStringLiteral("Unable to write to ") + m_catalogue->settingsPath()});
    // The file still holds exactly what it held before start-up.
    QCOMPARE(settingsBytes(), TestCatalogue::registeredSettings());
    QCOMPARE(filesIn(m_catalogue->folder()), files);
}

// QTEST_MAIN runs every private slot as a test, with init before each slot and cleanup after it.
QTEST_MAIN(tst_Settings)
#include "tst_settings.moc"
