// crash_test [--kills N] [--seed S] [--max-delay MS] <folder>
//
// Kills the program again and again at random moments and proves after every kill that the
// catalogue came through whole. The parent role makes a small catalogue in <folder> (a new or
// empty folder), then repeatedly starts this same executable in its driver role on that folder,
// waits a random time and ends it with SIGKILL. The driver is the real program (Program on the
// scripted window system, offscreen) doing random work through its own tabs and buttons, as a
// user would: stamps, strip slots, factories, dictionary entries, the settings file. Before each
// operation it notes in a journal what it is about to do, and after it that it is done; the
// parent then knows which operation a kill may have cut, and checks after every kill:
//   - PRAGMA integrity_check of the catalogue, and of its automatic backups, is "ok";
//   - the invariants every finished operation keeps hold, in the catalogue and in the backup
//     (no collection record without its stamp, no stamp without its record or its factory,
//     no province or city without its parent, back links pointing at the stamp's own record,
//     every photograph empty or exactly one of the pictures the driver uses);
//   - the operation the kill cut is wholly there or wholly absent, and the last finished one
//     is there;
//   - conf.ini is the file before the last settings save or the file after it, whole;
//   - the driver started (a stale lock or an unclean end must not stop the program).
// It prints a summary and exits with 1 when anything was violated.
//
// crash_test --driver <folder> <journal> <seed> is the driver; it runs until it is killed.

#include "SeededRandom.h"
#include "ChoiceList.h"
#include "DataModule.h"
#include "GridGestures.h"
#include "GridView.h"
#include "ImageControl.h"
#include "MainWindow.h"
#include "MemoEdit.h"
#include "Program.h"
#include "Schema.h"
#include "ScriptedWindowSystem.h"
#include "TabControl.h"
#include "TextCollation.h"
#include "TypeText.h"
#include "catalogue/KleimaTab.h"
#include "catalogue/KleimoDetails.h"
#include "dialogs/FrmLogin.h"
#include "dialogs/FrmNewValue.h"
#include "dictionaries/SprBox.h"
#include "dictionaries/SprTab.h"
#include "factories/ZavodStrip.h"
#include "factories/ZavodTab.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QUrl>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <sqlite3.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// ------------------------------------------------------------------ shared

[[noreturn]] void fatal(const QString& message)
{
    // Ends the process at once with status 2, the same status usage() returns. That keeps a setup
    // failure apart from the parent's 1 for violations and from the driver's 3 for a refused
    // start-up.
    std::fprintf(stderr, "crash_test: %s\n", qPrintable(message));
    std::exit(2);
}

// A plain SQLite handle with the program's collation, for the parent's checks and the
// driver's look-ups. It never writes unless told to (the seed).
class Db {
public:
    // ReadWrite is used by the seed and by the parent's check of the live catalogue. ReadOnly is
    // used by the driver's look-ups and the final stamp count. Snapshot is used only for the
    // backup files.
    enum class Mode { ReadWrite, ReadOnly, Snapshot };

    // An open failure does not throw: the message is kept in m_error and callers ask ok(). The
    // collation, busy timeout and close option are set on the handle in every case, right after
    // the open.
    Db(const QString& path, Mode mode)
    {
        int flags = SQLITE_OPEN_READWRITE;
        QByteArray name = path.toUtf8();
        if (mode == Mode::ReadOnly)
            flags = SQLITE_OPEN_READONLY;
        if (mode == Mode::Snapshot) {
            // A backup is read as the bytes it holds: no lock, no log, nothing written beside it.
            flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
            // The path is percent-encoded with '/' kept, so spaces or Cyrillic in the folder
            // survive the URI. For example, "/tmp/a b/x" becomes "file:/tmp/a%20b/x?immutable=1".
            // With immutable, SQLite reads the file as fixed and takes no locks on it.
            name = "file:" + QUrl::toPercentEncoding(path, "/") + "?immutable=1";
        }
        if (sqlite3_open_v2(name.constData(), &m_db, flags, nullptr) != SQLITE_OK)
            m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        // Registered before any statement runs on the handle, so queries that compare text with
        // the program's collation can be prepared here as they are in the program.
        registerTextCollation(m_db);
        // A statement that meets a lock waits up to five seconds rather than failing at once. The
        // driver's look-up handle shares the catalogue with the program's own connection while it
        // writes.
        sqlite3_busy_timeout(m_db, 5000);
        // Closing must leave the log exactly as the kill left it, for the next start to meet.
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    ~Db() { sqlite3_close_v2(m_db); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    // Runs one statement and gathers every row. An error is written to m_error and never cleared,
    // so after one failure ok() stays false for the rest of this handle's life. That is why the
    // seed can check ok() once at the end.
    QList<QVariantList> rows(const QString& sql, const QVariantList& values = {})
    {
        QList<QVariantList> result;
        sqlite3_stmt* stmt = nullptr;
        // When the statement does not prepare, the error carries the SQL text and the result is
        // empty, so scalar() and count() then give null and 0.
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            m_error = QString::fromUtf8(sqlite3_errmsg(m_db)) + QStringLiteral(" in ") + sql;
            return result;
        }
        // Values bind in list order to the '?' marks; SQLite numbers its parameters from 1, hence
        // i + 1. A null binds as NULL, a byte array as a blob, a string as text, and anything else
        // through toLongLong, so a bool goes in as 0 or 1.
        for (int i = 0; i < values.size(); ++i) {
            const QVariant& v = values.at(i);
            if (v.isNull())
                sqlite3_bind_null(stmt, i + 1);
            else if (v.typeId() == QMetaType::QByteArray)
                sqlite3_bind_blob(stmt, i + 1, v.toByteArray().constData(), int(v.toByteArray().size()),
                                  SQLITE_TRANSIENT);
            else if (v.typeId() == QMetaType::QString)
                sqlite3_bind_text(stmt, i + 1, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
            else
                sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            QVariantList row;
            // Each cell is converted by the type it holds in this row, not by the column's
            // declared type. The same column can therefore yield an integer in one row and text in
            // another.
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                    row << qint64(sqlite3_column_int64(stmt, c));
                    break;
                case SQLITE_TEXT:
                    row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                             sqlite3_column_bytes(stmt, c));
                    break;
                case SQLITE_BLOB:
                    row << QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, c)),
                                      sqlite3_column_bytes(stmt, c));
                    break;
                case SQLITE_FLOAT:
                    row << sqlite3_column_double(stmt, c);
                    break;
                default:
                    // A NULL cell becomes an invalid QVariant. It is null, toLongLong() gives 0
                    // and toByteArray() is empty, which Pictures::indexOf reads as an empty
                    // photograph.
                    row << QVariant();
                }
            }
            result << row;
        }
        // Any end other than SQLITE_DONE is recorded as an error, but the rows already stepped are
        // still returned.
        if (rc != SQLITE_DONE)
            m_error = QString::fromUtf8(sqlite3_errmsg(m_db)) + QStringLiteral(" in ") + sql;
        sqlite3_finalize(stmt);
        return result;
    }
    QVariant scalar(const QString& sql, const QVariantList& values = {})
    {
        const QList<QVariantList> r = rows(sql, values);
        // Gives null when there is no row or no column. count() thus returns 0 both for an empty
        // result and for max() over an empty table.
        return r.isEmpty() || r.first().isEmpty() ? QVariant() : r.first().first();
    }
    // Used for count(*) and also to read back the newest key through max(id).
    qint64 count(const QString& sql, const QVariantList& values = {}) { return scalar(sql, values).toLongLong(); }
    QList<qint64> keys(const QString& sql, const QVariantList& values = {})
    {
        QList<qint64> out;
        for (const QVariantList& r : rows(sql, values))
            out << r.value(0).toLongLong();
        return out;
    }
    // The rows are discarded. A failure is seen only through ok() and error(), which is why
    // seedCatalogue checks them once after its last statement.
    void exec(const QString& sql, const QVariantList& values = {}) { rows(sql, values); }

private:
    sqlite3* m_db = nullptr;
    QString m_error;
};

// The pictures the driver picks: the checker knows their bytes, so a photograph that is none
// of them (a part of one, a mixture) shows a half-written write.
struct Pictures {
    // Parallel to bytes: index i of each names the same file. Both sides read them in name order,
    // so an index written in the journal means the same picture to the parent and the driver.
    QStringList paths;
    QList<QByteArray> bytes;

    // Index of the picture with exactly these bytes; -1 for empty, -2 for none of them.
    int indexOf(const QByteArray& photo) const
    {
        // For example, an empty photograph gives -1, the exact bytes of the third file give 2, and
        // a photograph with its last page missing gives -2.
        if (photo.isEmpty())
            return -1;
        const int i = int(bytes.indexOf(photo));
        return i >= 0 ? i : -2;
    }
};

QString picturesFolder(const QString& folder)
{
    return folder + QStringLiteral("/pictures");
}

// Noise pictures compress badly, so the larger ones make photographs of many pages: a
// write cut short would leave a photograph that is only part of one.
void makePictures(const QString& folder)
{
    // quality -1 leaves the PNG encoder at Qt's default. The JPEG files use the given quality.
    struct PictureFile {
        const char* name;
        int width, height, quality;
        const char* format;
    };
    const PictureFile files[] = {{"small brick.jpg", 64, 48, 90, "JPG"},
                          {"stamp 320.jpg", 320, 240, 85, "JPG"},
                          {"клеймо 800.jpg", 800, 600, 90, "JPG"},
                          {"large 1400.jpg", 1400, 1000, 92, "JPG"},
                          {"drawing.png", 200, 160, -1, "PNG"}};
    QDir().mkpath(picturesFolder(folder));
    // A fixed seed draws the same noise in every run. The pictures, and the photograph sizes that
    // follow from them, are therefore alike from one crash test to the next.
    Random random(7);
    for (const PictureFile& picture : files) {
        QImage image(picture.width, picture.height, QImage::Format_RGB32);
        for (int y = 0; y < picture.height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < picture.width; ++x)
                line[x] = qRgb(120 + random.below(100), 50 + random.below(60), 30 + random.below(40));
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // The picture is encoded into memory first. The file write can then be checked as a whole
        // against its exact size.
        if (!image.save(&buffer, picture.format, picture.quality))
            fatal(QStringLiteral("cannot encode the picture %1").arg(QString::fromUtf8(picture.name)));
        const QString path = picturesFolder(folder) + QLatin1Char('/') + QString::fromUtf8(picture.name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            fatal(QStringLiteral("cannot write %1").arg(path));
    }
}

Pictures readPictures(const QString& folder)
{
    Pictures pictures;
    QDir dir(picturesFolder(folder));
    // Sorted by name, so the order, and with it every picture index, does not depend on the file
    // system's listing order.
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            fatal(QStringLiteral("cannot read %1").arg(file.fileName()));
        pictures.paths << file.fileName();
        pictures.bytes << file.readAll();
    }
    // Without a picture the driver's pickPicture would have no index to choose, so an empty folder
    // stops the run.
    if (pictures.paths.isEmpty())
        fatal(QStringLiteral("no pictures in %1").arg(dir.path()));
    return pictures;
}

QString databasePath(const QString& folder)
{
    return folder + QLatin1Char('/') + QLatin1String(kDatabaseFileName);
}

QString settingsPath(const QString& folder)
{
    return folder + QStringLiteral("/conf.ini");
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty bytes. settingsProblem then reports it as empty
    // or missing, and digest gives the hash of nothing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString digest(const QByteArray& bytes)
{
    // The first 16 hex characters of the SHA-1, that is 64 bits. This is enough to tell one
    // version of conf.ini from another in the journal and in the parent.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(16));
}

// One journal line: a kind letter, then tab-separated key=value fields.
struct Entry {
    // The letter before the first tab: R ready, B begun, E ended, F failure noted by the driver, X
    // start-up refused.
    QChar kind;
    QHash<QString, QString> f;
    QString text; // the whole line, for reports

    // A missing field reads as an empty string, and num() then gives 0.
    QString operator[](const char* key) const { return f.value(QString::fromLatin1(key)); }
    qint64 num(const char* key) const { return f.value(QString::fromLatin1(key)).toLongLong(); }
    // Reads a comma list such as "3,17,40" as {3, 17, 40}. An empty field gives an empty list,
    // because empty parts are skipped.
    QList<qint64> nums(const char* key) const
    {
        QList<qint64> out;
        for (const QString& part : f.value(QString::fromLatin1(key)).split(QLatin1Char(','), Qt::SkipEmptyParts))
            out << part.toLongLong();
        return out;
    }
};

// The writing side of Entry::nums: {3, 17} becomes "3,17", and an empty list becomes "".
QString joinKeys(const QList<qint64>& keys)
{
    QStringList parts;
    for (qint64 k : keys)
        parts << QString::number(k);
    return parts.join(QLatin1Char(','));
}

// ------------------------------------------------------------------ driver

class Driver {
public:
    // The pictures are read before the program starts, so a missing pictures folder stops the
    // driver before it touches the catalogue.
    Driver(const QString& folder, const QString& journal, quint64 seed)
        : m_folder(folder), m_random(seed), m_pictures(readPictures(folder)), m_journal(journal)
    {
        // Unbuffered: every line is with the kernel when write returns, so a kill loses none.
        if (!m_journal.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            fatal(QStringLiteral("cannot open the journal %1").arg(journal));
        // The run number is taken from the journal's name. "journal-12.txt" has the base name
        // "journal-12", and the part after its last '-' is "12". Markers then differ from one
        // kill's run to the next.
        m_run = QFileInfo(journal).completeBaseName().section(QLatin1Char('-'), -1);
    }

    // The order matters. The program must start before the window is shown and the look-up handle
    // is opened. "R" is written only once all of these are in place, and the parent counts a
    // journal without it as a kill before ready. The loop never returns; the run ends only by
    // SIGKILL.
    int run()
    {
        m_program = std::make_unique<Program>(m_ws, m_folder);
        if (!m_program->startUp()) {
            // The error texts are joined with '|' and flattened by oneLine. The X line stays one
            // journal line, which the parent adds to its "ended by itself" report.
            note(QStringLiteral("X\tmessage=") +
                 oneLine(m_ws.texts(ScriptedWindowSystem::Kind::Error).join(QLatin1Char('|'))));
            return 3;
        }
        m_program->showMainWindow();
        window()->activateWindow();
        // A window that fails to show is written as a failure with seq 0, which no operation uses.
        // The run still goes on.
        if (!QTest::qWaitForWindowExposed(window()) || !QTest::qWaitForWindowActive(window()))
            note(QStringLiteral("F\tseq=0\top=start-up\tmessage=the main window did not show"));
        m_peek = std::make_unique<Db>(databasePath(m_folder), Db::Mode::ReadOnly);
        note(QStringLiteral("R"));
        // Boxes shown during start-up are reported under "start-up". The record is then cleared,
        // so the first operation is judged only by what it shows itself.
        checkShown(QStringLiteral("start-up"));
        for (;;) {
            step();
            // Lets events queued by the last operation run before the next one is chosen.
            QCoreApplication::processEvents();
        }
    }

private:
    using Op = std::function<bool()>;

    TfrmMainRus* window() const { return m_program->context().frmMainRus; }
    TMyData& data() const { return *m_program->context().MyData; }
    KleimaTab* kleima() const { return window()->TabSheet1(); }
    ZavodTab* zavod() const { return window()->TabSheet2(); }
    SprTab* spr() const { return window()->TabSheet4(); }
    ZavodStrip* strip() const { return zavod()->strip(); }
    // A missing widget stops the driver with status 2. The parent then sees a driver that ended by
    // itself and reports it.
    template <typename T> T* find(const char* name) const
    {
        T* found = window()->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            fatal(QStringLiteral("the window has no %1").arg(QString::fromLatin1(name)));
        return found;
    }

    // Tabs separate journal fields and line breaks separate entries. A message holding either
    // would split into wrong fields or a false new entry.
    static QString oneLine(QString text)
    {
        text.replace(QLatin1Char('\t'), QLatin1Char(' '));
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return text;
    }

    // One write per line on an unbuffered file. A kill can cut at most the last line, which
    // readJournal drops because it has no line break after it.
    void note(const QString& line)
    {
        const QByteArray bytes = line.toUtf8() + '\n';
        m_journal.write(bytes);
    }

    QString marker(const char* what) const
    {
        // For example, run "12", step 40 and "K" give "r12o40K". The text is unique to this
        // operation, so the parent can find the rows it wrote by an exact text match.
        return QStringLiteral("r%1o%2%3").arg(m_run).arg(m_seq).arg(QString::fromLatin1(what));
    }

    // Boxes the program showed that the operation did not expect: an error box is a failed
    // operation, an unanswered question or an unused answer a driver that no longer matches.
    void checkShown(const QString& what)
    {
        using Kind = ScriptedWindowSystem::Kind;
        // Error boxes and notices are always problems. A question counts only when it went
        // unanswered.
        QStringList problems;
        for (const ScriptedWindowSystem::Call& call : m_ws.calls) {
            if (call.kind == Kind::Error)
                problems << QStringLiteral("error box: ") + call.text;
            else if (call.kind == Kind::Information)
                problems << QStringLiteral("notice: ") + call.text;
            else if (!call.answered)
                problems << QStringLiteral("unanswered: ") + call.text;
        }
        // An answer queued for a question the program never asked means the driver's idea of the
        // dialogs no longer matches the program.
        if (m_ws.pendingAnswers() > 0)
            problems << QStringLiteral("%1 answers never asked for").arg(m_ws.pendingAnswers());
        if (!problems.isEmpty())
            note(QStringLiteral("F\tseq=%1\top=%2\tmessage=%3")
                     .arg(m_seq)
                     .arg(what, oneLine(problems.join(QStringLiteral(" | ")))));
        // Cleared after every check, so boxes from one operation are never charged to the next.
        m_ws.clear();
    }

    // Written after the form is filled and just before the click that changes the catalogue. A
    // kill before this line leaves no B entry, so no change is expected.
    void begin(const QString& op, const QStringList& fields)
    {
        note(QStringLiteral("B\tseq=%1\top=%2\t").arg(m_seq).arg(op) + fields.join(QLatin1Char('\t')));
    }
    void end(const QString& op, const QStringList& fields = {})
    {
        // Queued events run first, so boxes the click led to are in the record before it is
        // judged. The F line, if any, comes before the E line that marks the operation finished.
        QCoreApplication::processEvents();
        checkShown(op);
        note(QStringLiteral("E\tseq=%1\top=%2\t").arg(m_seq).arg(op) + fields.join(QLatin1Char('\t')));
    }

    // Counts taken just before the pick set the delete weights. Deletes grow more likely as the
    // catalogue grows: with 30 stamps each stamp delete weighs 8, and with 6 or fewer factories
    // zavodDelete weighs 0 and is never chosen. The places count is of provinces only.
    void step()
    {
        ++m_seq;
        const qint64 stamps = m_peek->count(QStringLiteral("select count(*) from Kleima"));
        const qint64 factories = m_peek->count(QStringLiteral("select count(*) from Zavod"));
        const qint64 places = m_peek->count(QStringLiteral("select count(*) from sprGubernia"));
        struct Choice {
            int weight;
            Op op;
        };
        const std::vector<Choice> choices = {
            {10, [this] { return stampAdd(); }},
            {10, [this] { return stampEdit(); }},
            {stamps > 120  ? 20
             : stamps > 25 ? 8
                           : 2,
             [this] { return stampDelete(); }},
            {10, [this] { return stripAdd(); }},
            {10, [this] { return stripSave(); }},
            {stamps > 120  ? 20
             : stamps > 25 ? 8
                           : 2,
             [this] { return stripDelete(); }},
            {5, [this] { return zavodSave(true); }},
            {5, [this] { return zavodSave(false); }},
            {factories > 40  ? 12
             : factories > 6 ? 3
                             : 0,
             [this] { return zavodDelete(); }},
            {6, [this] { return sprAdd(); }},
            {5, [this] { return sprEdit(); }},
            {places > 60  ? 14
             : places > 6 ? 4
                          : 1,
             [this] { return sprDelete(); }},
            {5, [this] { return settingsSave(); }},
        };
        // With at most 25 stamps, 6 factories and 6 provinces, the weights sum to 71.
        int total = 0;
        for (const Choice& c : choices)
            total += c.weight;
        // An operation returns false when it found nothing to act on, and another pick is drawn.
        // After 20 such picks the step does nothing, but its sequence number is already used.
        for (int attempt = 0; attempt < 20; ++attempt) {
            int pick = m_random.below(total);
            for (const Choice& c : choices) {
                // pick falls in [0, total) and each weight is subtracted until one exceeds what is
                // left. With total 71 and pick 21, the two 10s leave 1, which is below 2, so
                // stampDelete runs.
                if (pick < c.weight) {
                    if (c.op())
                        return;
                    break;
                }
                pick -= c.weight;
            }
        }
    }

    // ---- gestures

    void showTab(int index)
    {
        // The tab bar is clicked only when another page is active. The switch goes through a mouse
        // click, as a user's would.
        TabControl* pages = window()->PageControl1();
        if (pages->activePageIndex() == index)
            return;
        QTabBar* bar = pages->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
    void clickRow(GridView* grid, int row)
    {
        // The row is scrolled into view first, so the click lands on it and not on whatever row
        // fills that spot on screen.
        grid->scrollTo(grid->model()->index(row, 0));
        GridGestures::clickRow(grid, row);
    }
    void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }
    void type(QLineEdit* field, const QString& text)
    {
        // Focus and select-all first, so the typed key presses replace the old text rather than
        // adding to it.
        field->setFocus(Qt::MouseFocusReason);
        field->selectAll();
        typeText(field, text);
    }
    int pickPicture() { return m_random.below(int(m_pictures.paths.size())); }
    QString flag(bool on) const { return on ? QStringLiteral("1") : QStringLiteral("0"); }

    // ---- the "Клейма" tab

    GridView* stampGrid() const { return kleima()->listView(); }

    // Clicks a random row of the stamp list; false when it is empty.
    bool clickStampRow()
    {
        // The stamp list is on the first page. Every stamp operation starts by choosing a row
        // here.
        showTab(0);
        const int rows = stampGrid()->model()->rowCount();
        if (rows == 0)
            return false;
        clickRow(stampGrid(), m_random.below(rows));
        return true;
    }

    bool stampAdd()
    {
        if (!clickStampRow())
            return false;
        // Read from the current row after the click. The new stamp is expected under the factory
        // of the stamp that was clicked, and the parent checks that link.
        const qint64 factory = data().ADOKleima.value(QStringLiteral("idZavod")).toLongLong();
        const int picture = pickPicture();
        const QString text = marker("K"), comment = marker("KC");
        const bool inCol = m_random.chance(0.6), dubl = m_random.chance(0.3);
        // Queued before Добавить is clicked, so the picture is waiting when the program asks for
        // one. The journal's photo index names this picture.
        m_ws.queueOpenPicture(m_pictures.paths.at(picture));
        click(find<QPushButton>("btnKleimoAddKleimo"));
        KleimoDetails* panel = kleima()->details();
        panel->KleimoText->setText(text);
        panel->cbKleimoInCol->setChecked(inCol);
        panel->cbKleimoDubl->setChecked(dubl);
        panel->KleimoComment->setPlainText(comment);
        // The fields hold exactly what the parent will look for: text and comment by exact match,
        // the photograph by picture index, and both flags.
        begin(QStringLiteral("stampAdd"),
              {QStringLiteral("zavod=%1").arg(factory), QStringLiteral("text=") + text,
               QStringLiteral("comment=") + comment, QStringLiteral("photo=%1").arg(picture),
               QStringLiteral("incol=") + flag(inCol), QStringLiteral("dubl=") + flag(dubl)});
        // The change itself. A kill from here until the E line leaves this stampAdd as the cut
        // operation.
        click(panel->btnKleimoSave);
        end(QStringLiteral("stampAdd"));
        return true;
    }

    bool stampEdit()
    {
        if (!clickStampRow())
            return false;
        // Both keys are taken from the clicked row before the edit, so the check can find the
        // stamp and its collection record even after the text has changed.
        const qint64 stamp = data().ADOKleima.value(QStringLiteral("idKleimo")).toLongLong();
        const qint64 item = data().ADOKleima.value(QStringLiteral("idItem")).toLongLong();
        const QString text = marker("E"), comment = marker("EC");
        const bool inCol = m_random.chance(0.5), dubl = m_random.chance(0.5);
        click(find<QPushButton>("btnKleimoEditKleimo"));
        KleimoDetails* panel = kleima()->details();
        type(panel->KleimoText, text);
        panel->cbKleimoInCol->setChecked(inCol);
        panel->cbKleimoDubl->setChecked(dubl);
        panel->KleimoComment->setPlainText(comment);
        begin(QStringLiteral("stampEdit"),
              {QStringLiteral("stamp=%1").arg(stamp), QStringLiteral("item=%1").arg(item),
               QStringLiteral("text=") + text, QStringLiteral("comment=") + comment,
               QStringLiteral("incol=") + flag(inCol), QStringLiteral("dubl=") + flag(dubl)});
        click(panel->btnKleimoSave);
        end(QStringLiteral("stampEdit"));
        return true;
    }

    bool stampDelete()
    {
        if (!clickStampRow())
            return false;
        const qint64 stamp = data().ADOKleima.value(QStringLiteral("idKleimo")).toLongLong();
        const qint64 item = data().ADOKleima.value(QStringLiteral("idItem")).toLongLong();
        m_ws.queueAnswer(WindowSystem::Answer::Yes);
        // No form comes before a delete. The B line goes right before the click that removes the
        // rows, after the Yes for its question is queued.
        begin(QStringLiteral("stampDelete"),
              {QStringLiteral("stamp=%1").arg(stamp), QStringLiteral("item=%1").arg(item)});
        click(find<QPushButton>("btnKleimoDelKleimo"));
        end(QStringLiteral("stampDelete"));
        return true;
    }

    // ---- the "Заводы" tab and its strip

    GridView* zavodGrid() const { return find<GridView>("cxGridDBTableView1"); }

    // Clicks a random factory; with stamps only when asked. False when there is none.
    bool clickZavodRow(bool withStamps)
    {
        // The factory is clicked in either case. With withStamps, false means the factory has no
        // stamp slots to act on.
        showTab(1);
        const int rows = zavodGrid()->model()->rowCount();
        if (rows == 0)
            return false;
        clickRow(zavodGrid(), m_random.below(rows));
        return !withStamps || strip()->StripCount > 0;
    }

    // A slot number from 1 to the smaller of the factory's stamp count and kSlotCount. For
    // example, with 3 stamps and more slots than that, it is 1, 2 or 3.
    int pickShownSlot() { return 1 + m_random.below(std::min(strip()->StripCount, ZavodStrip::kSlotCount)); }

    bool stripAdd()
    {
        if (!clickZavodRow(false))
            return false;
        const qint64 factory = strip()->shownZavodKey();
        const int picture = pickPicture();
        m_ws.queueOpenPicture(m_pictures.paths.at(picture));
        click(strip()->addButton());
        const int slot = strip()->highlightedSlot();
        // After Добавить the highlighted slot must be a fresh one with key "0". Otherwise an F
        // line is written and true is returned, so the step counts as done and no other operation
        // is tried.
        if (slot == 0 || strip()->slotKey(slot) != QLatin1String("0")) {
            note(QStringLiteral("F\tseq=%1\top=stripAdd\tmessage=no new slot after Добавить").arg(m_seq));
            return true;
        }
        const QString text = marker("S");
        type(strip()->StripText(slot), text);
        const bool inCol = m_random.chance(0.6);
        // The save asks whether the stamp is in the collection, and the queued answer follows
        // inCol. The check still expects a back link from every strip-added stamp, whatever the
        // answer.
        m_ws.queueAnswer(inCol ? WindowSystem::Answer::Yes : WindowSystem::Answer::No);
        begin(QStringLiteral("stripAdd"),
              {QStringLiteral("zavod=%1").arg(factory), QStringLiteral("text=") + text,
               QStringLiteral("photo=%1").arg(picture), QStringLiteral("incol=") + flag(inCol)});
        click(strip()->StripSave(slot));
        end(QStringLiteral("stripAdd"));
        return true;
    }

    bool stripSave()
    {
        if (!clickZavodRow(true))
            return false;
        const int slot = pickShownSlot();
        const qint64 stamp = strip()->slotKey(slot).toLongLong();
        // The photograph before any change, as a picture index: -1 for empty, -2 for none of the
        // known pictures. This is what the check wants when the save is absent.
        const int oldPhoto = m_pictures.indexOf(
            m_peek->scalar(QStringLiteral("select tPhoto from Kleima where idKleimo = ?"), {stamp}).toByteArray());
        int picture = -1;
        click(strip()->StripPhoto(slot));
        // Half the time a new picture is inserted. Otherwise picture stays -1, and the check then
        // expects the old photograph to remain after a finished save.
        if (m_random.chance(0.5)) {
            picture = pickPicture();
            m_ws.queueOpenPicture(m_pictures.paths.at(picture));
            click(strip()->insertPhotoButton());
        }
        const QString text = marker("U");
        type(strip()->StripText(slot), text);
        begin(QStringLiteral("stripSave"),
              {QStringLiteral("stamp=%1").arg(stamp), QStringLiteral("text=") + text,
               QStringLiteral("photo=%1").arg(picture), QStringLiteral("oldphoto=%1").arg(oldPhoto)});
        click(strip()->StripSave(slot));
        end(QStringLiteral("stripSave"));
        return true;
    }

    bool stripDelete()
    {
        if (!clickZavodRow(true))
            return false;
        const int slot = pickShownSlot();
        const qint64 stamp = strip()->slotKey(slot).toLongLong();
        // Every collection record of the stamp, read before the delete. A whole delete removes the
        // stamp and all of these.
        const QList<qint64> items =
            m_peek->keys(QStringLiteral("select idItem from ItemsCol where lnkKleimo = ?"), {stamp});
        click(strip()->StripPhoto(slot));
        m_ws.queueAnswer(WindowSystem::Answer::Yes);
        begin(QStringLiteral("stripDelete"),
              {QStringLiteral("stamp=%1").arg(stamp), QStringLiteral("items=") + joinKeys(items)});
        click(strip()->deleteButton());
        end(QStringLiteral("stripDelete"));
        return true;
    }

    // An existing name of a dictionary, or a new one (then the save asks to add it).
    QString placeName(const QString& kind, const char* newSuffix, bool& isNew)
    {
        // All names now in the dictionary, read through the look-up handle.
        const QStringList names = [&] {
            QStringList out;
            for (const QVariantList& r : m_peek->rows(QStringLiteral("select t%1 from spr%1").arg(kind)))
                out << r.value(0).toString();
            return out;
        }();
        // A new name is always used when the dictionary is empty, and otherwise 35% of the time.
        // The new name is a marker, so the check finds it by exact text.
        isNew = names.isEmpty() || m_random.chance(0.35);
        return isNew ? marker(newSuffix) : names.at(m_random.below(int(names.size())));
    }

    bool zavodSave(bool adding)
    {
        // Adding needs no existing factory, so an empty list stops only an edit.
        if (!clickZavodRow(false) && !adding)
            return false;
        showTab(1);
        // 0 for an add, since the new factory's key is unknown until the save. The check finds it
        // by its name instead.
        const qint64 factory = adding ? 0 : zavod()->shownZavodKey();
        click(find<QToolButton>(adding ? "btnZavodAddZavod" : "btnZavodEditZavod"));
        bool newCountry = false, newProvince = false, newCity = false;
        const QString country = placeName(QStringLiteral("Strana"), "S", newCountry);
        const QString province = placeName(QStringLiteral("Gubernia"), "G", newProvince);
        const QString city = placeName(QStringLiteral("Gorod"), "C", newCity);
        const QString lname = marker(adding ? "Z" : "ZE");
        type(find<ChoiceList>("ZavodStrana")->lineEdit(), country);
        type(find<ChoiceList>("ZavodGubernia")->lineEdit(), province);
        type(find<ChoiceList>("ZavodGorod")->lineEdit(), city);
        type(find<QLineEdit>("ZavodLName"), lname);
        type(find<QLineEdit>("ZavodAddress"), marker("A"));
        // One Yes is queued for each name not yet in its dictionary. A missing or extra answer
        // shows up as unanswered or unused in checkShown.
        for (bool asked : {newCountry, newProvince, newCity}) {
            if (asked)
                m_ws.queueAnswer(WindowSystem::Answer::Yes);
        }
        const QString op = adding ? QStringLiteral("zavodAdd") : QStringLiteral("zavodEdit");
        begin(op, {QStringLiteral("zavod=%1").arg(factory), QStringLiteral("lname=") + lname,
                   QStringLiteral("country=") + country, QStringLiteral("newcountry=") + flag(newCountry),
                   QStringLiteral("province=") + province, QStringLiteral("newprovince=") + flag(newProvince),
                   QStringLiteral("city=") + city, QStringLiteral("newcity=") + flag(newCity)});
        click(find<QPushButton>("btnZavodSave"));
        end(op);
        return true;
    }

    bool zavodDelete()
    {
        if (!clickZavodRow(false))
            return false;
        const qint64 factory = zavod()->shownZavodKey();
        // The factory's stamps and their collection records, read before the delete. A whole
        // delete leaves none of them.
        const QList<qint64> stamps =
            m_peek->keys(QStringLiteral("select idKleimo from Kleima where lnkZavod = ?"), {factory});
        const QList<qint64> items = m_peek->keys(
            QStringLiteral(
                "select idItem from ItemsCol where lnkKleimo in (select idKleimo from Kleima where lnkZavod = ?)"),
            {factory});
        m_ws.queueAnswer(WindowSystem::Answer::Yes);
        begin(QStringLiteral("zavodDelete"),
              {QStringLiteral("zavod=%1").arg(factory), QStringLiteral("stamps=") + joinKeys(stamps),
               QStringLiteral("items=") + joinKeys(items)});
        click(find<QToolButton>("btnZavodDelZavod"));
        end(QStringLiteral("zavodDelete"));
        return true;
    }

    // ---- the "Справочники" tab

    static QString kindOf(int level)
    {
        // Level 0, 1 and 2 name the country, province and city dictionaries. The tables are spr
        // plus the kind, and the key columns are id plus the kind.
        static const char* kinds[] = {"Strana", "Gubernia", "Gorod"};
        return QString::fromLatin1(kinds[level]);
    }
    const Query& sprList(int level) const
    {
        const Query* lists[] = {&data().ADOStrana, &data().ADOGubernia, &data().ADOGorod};
        return *lists[level];
    }
    // The key of the row the level's query is on, read from the column named id plus the kind.
    qint64 currentId(int level) const
    {
        return sprList(level).value(QStringLiteral("id") + kindOf(level)).toLongLong();
    }

    // Clicks down the chain to `level`; the last list must show a row when `needRow`.
    bool selectDown(int level, bool needRow)
    {
        // Walks the levels from the top down to level. An empty list ends the walk: true only when
        // it is the target level and no row is needed there. A closed query counts as empty.
        showTab(3);
        for (int l = 0; l <= level; ++l) {
            GridView* grid = spr()->box(l)->view();
            const int rows = sprList(l).isOpen() ? grid->model()->rowCount() : 0;
            if (rows == 0)
                return l == level && !needRow;
            // Levels 0 and 1 get a random row clicked on the way down. Level 2 is clicked only
            // below, and only when a row of it is needed.
            if (l < 2)
                clickRow(grid, m_random.below(rows));
        }
        if (level == 2 && needRow)
            clickRow(spr()->box(2)->view(), m_random.below(spr()->box(2)->view()->model()->rowCount()));
        return true;
    }

    void answerNewValue(const QString& typed)
    {
        // The dialog that asks for a value is answered by filling its field and pressing OK. The
        // cast takes every dialog queued here to be that form.
        m_ws.queueDialog([typed](QDialog& dialog) {
            auto& form = static_cast<TfrmNewValue&>(dialog);
            form.fldValue->setText(typed);
            form.btnOK->click();
        });
    }

    bool sprAdd()
    {
        // To add at a level, a row must be chosen one level up. For example, level 2 selects down
        // to level 1 with a row, and the new city's parent is that province's key. A new country
        // has parent 0, which matches the constant the check selects for level 0.
        const int level = m_random.below(3);
        if (!selectDown(level - 1 < 0 ? 0 : level - 1, level > 0))
            return false;
        if (level == 0)
            showTab(3);
        const qint64 parent = level == 0 ? 0 : currentId(level - 1);
        const QString name = marker("D");
        answerNewValue(name);
        begin(QStringLiteral("sprAdd"), {QStringLiteral("level=%1").arg(level), QStringLiteral("name=") + name,
                                         QStringLiteral("parent=%1").arg(parent)});
        click(spr()->box(level)->addButton());
        end(QStringLiteral("sprAdd"));
        return true;
    }

    bool sprEdit()
    {
        const int level = m_random.below(3);
        if (!selectDown(level, true))
            return false;
        // Taken before the rename, so the check can find the entry by key after its name has
        // changed.
        const qint64 id = currentId(level);
        const QString name = marker("DE");
        answerNewValue(name);
        begin(QStringLiteral("sprEdit"),
              {QStringLiteral("level=%1").arg(level), QStringLiteral("id=%1").arg(id), QStringLiteral("name=") + name});
        click(spr()->box(level)->editButton());
        end(QStringLiteral("sprEdit"));
        return true;
    }

    bool sprDelete()
    {
        const int level = m_random.below(3);
        if (!selectDown(level, true))
            return false;
        const qint64 id = currentId(level);
        // The rows a delete takes with it. A country takes its provinces and their cities, a
        // province takes its cities, and a city takes nothing else.
        QList<qint64> provinces, cities;
        if (level == 0) {
            provinces = m_peek->keys(QStringLiteral("select idGubernia from sprGubernia where lnkStrana = ?"), {id});
            cities = m_peek->keys(QStringLiteral("select idGorod from sprGorod where lnkGubernia in "
                                                 "(select idGubernia from sprGubernia where lnkStrana = ?)"),
                                  {id});
        } else if (level == 1) {
            cities = m_peek->keys(QStringLiteral("select idGorod from sprGorod where lnkGubernia = ?"), {id});
        }
        m_ws.queueAnswer(WindowSystem::Answer::Yes);
        begin(QStringLiteral("sprDelete"),
              {QStringLiteral("level=%1").arg(level), QStringLiteral("id=%1").arg(id),
               QStringLiteral("provinces=") + joinKeys(provinces), QStringLiteral("cities=") + joinKeys(cities)});
        click(spr()->box(level)->deleteButton());
        end(QStringLiteral("sprDelete"));
        return true;
    }

    // ---- the settings file

    bool settingsSave()
    {
        // The new name is set before the save, so the file written holds it. The E line carries
        // the digest of the file after the save, which the parent adopts as the file to expect.
        const QString user = marker("N");
        data().UserName = user;
        begin(QStringLiteral("settings"), {QStringLiteral("user=") + user});
        m_program->context().frmLogin->SaveSettings();
        end(QStringLiteral("settings"), {QStringLiteral("sha=") + digest(fileBytes(settingsPath(m_folder)))});
        return true;
    }

    QString m_folder;
    Random m_random;
    Pictures m_pictures;
    QFile m_journal;
    QString m_run;
    ScriptedWindowSystem m_ws;
    std::unique_ptr<Program> m_program;
    // The driver's own connection for look-ups; it never writes.
    std::unique_ptr<Db> m_peek;
    // Raised at the start of each step, so the first operation has 1. The value 0 is left for
    // start-up failures.
    int m_seq = 0;
};

// ------------------------------------------------------------------ parent

QByteArray seedSettings()
{
    // Lines end in CRLF. Every section and key settingsProblem requires is present with an integer
    // value, and the user is "crash".
    return "[Kleima]\r\nUsername=crash\r\nMainX=562\r\nMainY=120\r\nMainH=1022\r\nMainW=772\r\nMainWS=0\r\n"
           "[KleimaTab]\r\nCol1=329\r\nCol2=114\r\nCol3=115\r\nCol4=102\r\n"
           "[ZavodTab]\r\nCol1=86\r\nCol2=105\r\nCol3=91\r\nCol4=67\r\n"
           "[StatTab1]\r\nCol1=329\r\nCol2=164\r\n"
           "[StatTab2]\r\nCol1=361\r\nCol2=115\r\n"
           "[SprTab1]\r\nCol1=309\r\n"
           "[SprTab2]\r\nCol1=351\r\n"
           "[SprTab3]\r\nCol1=311\r\n";
}

// Half the seed's photographs are the largest picture: a catalogue of some tens of megabytes
// takes the automatic backup long enough for kills to land in its copy.
int largest(const Pictures& pictures, Random& random)
{
    // Half the time any picture. Otherwise the one with the most bytes, and on a tie the first of
    // them in order.
    if (random.chance(0.5))
        return random.below(int(pictures.bytes.size()));
    int best = 0;
    for (int i = 1; i < pictures.bytes.size(); ++i) {
        if (pictures.bytes.at(i).size() > pictures.bytes.at(best).size())
            best = i;
    }
    return best;
}

// A catalogue every invariant holds in: places in a chain, factories with stamps, one
// collection record per stamp, photographs from the known pictures.
void seedCatalogue(const QString& folder, const Pictures& pictures)
{
    // All rows go in within one transaction.
    createEmptyCatalogue(databasePath(folder));
    Db db(databasePath(folder), Db::Mode::ReadWrite);
    Random random(11);
    db.exec(QStringLiteral("begin"));
    // Three countries, each with three provinces, each with two cities: 9 provinces and 18 cities.
    // The country key is taken to be c, which holds because keys in the new, empty table start at
    // 1 and rise by one.
    for (int c = 1; c <= 3; ++c) {
        db.exec(QStringLiteral("insert into sprStrana (tStrana) values (?)"), {QStringLiteral("Страна %1").arg(c)});
        for (int p = 1; p <= 3; ++p) {
            db.exec(QStringLiteral("insert into sprGubernia (tGubernia, lnkStrana) values (?, ?)"),
                    {QStringLiteral("Губерния %1.%2").arg(c).arg(p), c});
            // The newest province's key, read back as max(id), so its cities link to it.
            const qint64 province = db.count(QStringLiteral("select max(idGubernia) from sprGubernia"));
            for (int g = 1; g <= 2; ++g)
                db.exec(QStringLiteral("insert into sprGorod (tGorod, lnkGubernia) values (?, ?)"),
                        {QStringLiteral("Город %1.%2.%3").arg(c).arg(p).arg(g), province});
        }
    }
    for (int z = 1; z <= 10; ++z) {
        // Each factory's country, province and city are picked independently from 1–3, 1–9 and
        // 1–18, so they need not form one chain. None of the invariants asks that they do.
        db.exec(QStringLiteral("insert into Zavod (lnkStrana, lnkGubernia, lnkGorod, tAddress, tLName, tFName, tMName, "
                               "mComment, tCode, dtCreated) values (?, ?, ?, ?, ?, 'Иван', 'Петрович', '', ' ', "
                               "'2026-01-01 10:00:00')"),
                {1 + random.below(3), 1 + random.below(9), 1 + random.below(18), QStringLiteral("Улица %1").arg(z),
                 QStringLiteral("Заводчиков %1").arg(z)});
        const qint64 factory = db.count(QStringLiteral("select max(idZavod) from Zavod"));
        // 2 to 14 stamps per factory, so 20 to 140 stamps in all.
        const int stamps = random.between(2, 14);
        for (int s = 1; s <= stamps; ++s) {
            db.exec(
                QStringLiteral("insert into Kleima (lnkZavod, tText, tPhoto) values (?, ?, ?)"),
                {factory, QStringLiteral("Клеймо %1-%2").arg(z).arg(s), pictures.bytes.at(largest(pictures, random))});
            const qint64 stamp = db.count(QStringLiteral("select max(idKleimo) from Kleima"));
            // Each stamp gets exactly one collection record. Its back link is set only when it is
            // in the collection, and both states meet the back-link invariant.
            const bool inCol = random.chance(0.7);
            db.exec(QStringLiteral("insert into ItemsCol (lnkKleimo, tInCol, tDubl, tOwner, mComment) values (?, ?, 0, "
                                   "'crash', '')"),
                    {stamp, inCol ? 1 : 0});
            if (inCol)
                db.exec(QStringLiteral(
                            "update Kleima set lnkItemsCol = (select max(idItem) from ItemsCol) where idKleimo = ?"),
                        {stamp});
        }
    }
    // After the commit, the checkpoint empties the log into the catalogue, so the first driver
    // starts from a catalogue file with nothing pending.
    db.exec(QStringLiteral("commit"));
    db.exec(QStringLiteral("pragma wal_checkpoint(truncate)"));
    // Checked once, after every statement, because Db keeps the first error it meets.
    if (!db.ok())
        fatal(QStringLiteral("cannot seed the catalogue: %1").arg(db.error()));
    QFile settings(settingsPath(folder));
    if (!settings.open(QIODevice::WriteOnly) || settings.write(seedSettings()) != seedSettings().size())
        fatal(QStringLiteral("cannot write %1").arg(settings.fileName()));
}

// What must hold in any state the program leaves, finished operations only.
QStringList invariantViolations(Db& db, const Pictures& pictures)
{
    QStringList found;
    // Reports one violation per query that returns rows, naming at most the first ten keys.
    const auto expectNone = [&](const char* what, const QString& sql) {
        const QList<QVariantList> rows = db.rows(sql);
        if (!rows.isEmpty()) {
            QStringList keys;
            for (const QVariantList& r : rows.mid(0, 10))
                keys << r.value(0).toString();
            found << QStringLiteral("%1: %2").arg(QString::fromUtf8(what), keys.join(QLatin1Char(',')));
        }
    };
    expectNone("collection record without its stamp",
               QStringLiteral("select idItem from ItemsCol where lnkKleimo not in (select idKleimo from Kleima)"));
    // The IS NOT NULL matters: NOT IN against a list holding a NULL is never true, so a single
    // record with no stamp link would hide every stamp that lacks a record.
    expectNone("stamp without a collection record",
               QStringLiteral("select idKleimo from Kleima where idKleimo not in (select lnkKleimo from ItemsCol "
                              "where lnkKleimo is not null)"));
    expectNone("stamp with more than one collection record",
               QStringLiteral("select lnkKleimo from ItemsCol group by lnkKleimo having count(*) > 1"));
    expectNone("stamp without its factory",
               QStringLiteral("select idKleimo from Kleima where lnkZavod not in (select idZavod from Zavod)"));
    expectNone(
        "province without its country",
        QStringLiteral("select idGubernia from sprGubernia where lnkStrana not in (select idStrana from sprStrana)"));
    expectNone(
        "city without its province",
        QStringLiteral("select idGorod from sprGorod where lnkGubernia not in (select idGubernia from sprGubernia)"));
    // A back link of NULL or 0 means none, which is allowed. Any other value must be a record that
    // points back at this same stamp.
    expectNone(
        "back link to another stamp's or a missing record",
        QStringLiteral("select idKleimo from Kleima k where ifnull(lnkItemsCol, 0) <> 0 and not exists "
                       "(select 1 from ItemsCol i where i.idItem = k.lnkItemsCol and i.lnkKleimo = k.idKleimo)"));
    for (const QVariantList& r : db.rows(QStringLiteral("select idKleimo, tPhoto from Kleima"))) {
        // Only -2 is a violation. An empty photograph, or the exact bytes of a known picture, is
        // whole.
        if (pictures.indexOf(r.value(1).toByteArray()) == -2)
            found << QStringLiteral("photograph of stamp %1 is none of the pictures (%2 bytes)")
                         .arg(r.value(0).toLongLong())
                         .arg(r.value(1).toByteArray().size());
    }
    // A failed query counts as a violation too, so a check that could not run is not taken for a
    // clean pass.
    if (!db.ok())
        found << QStringLiteral("query failed: ") + db.error();
    return found;
}

enum class State { Present, Absent, Partial };

struct Verdict {
    State state;
    QString why;
};

bool exists(Db& db, const QString& table, const QString& key, qint64 id)
{
    // The table and column come from this file's code and are put into the SQL text. Only the key
    // is bound.
    return db.count(QStringLiteral("select count(*) from %1 where %2 = ?").arg(table, key), {id}) > 0;
}

// Whether all the keys are there, none of them, or some.
Verdict allOrNone(Db& db, const QList<std::pair<QString, std::pair<QString, qint64>>>& rows)
{
    // For example, with three keys of which one is found, the result is Partial naming the other
    // two. An empty list gives Present, because 0 found equals 0 wanted.
    int there = 0;
    QStringList missing;
    for (const auto& [table, key] : rows) {
        if (exists(db, table, key.first, key.second))
            ++there;
        else
            missing << QStringLiteral("%1 %2").arg(table).arg(key.second);
    }
    if (there == rows.size())
        return {State::Present, {}};
    if (there == 0)
        return {State::Absent, {}};
    return {State::Partial, QStringLiteral("only these are gone: ") + missing.join(QStringLiteral(", "))};
}

// For a delete, "present" means its effect is there: the rows are gone.
Verdict deleted(Verdict rowsThere)
{
    // Present and Absent swap; Partial is passed on with its reason.
    if (rowsThere.state == State::Present)
        return {State::Absent, {}};
    if (rowsThere.state == State::Absent)
        return {State::Present, {}};
    return rowsThere;
}

// Whether the effect of one journalled operation is wholly in the catalogue, wholly absent, or
// partly there.
Verdict effectOf(Db& db, const Entry& b, const Pictures& pictures)
{
    // Every verdict is built from the B entry's fields: what the operation was about to write,
    // checked against what the catalogue now holds.
    const QString op = b["op"];
    const auto byKey = [](const char* table, const char* key, qint64 id) {
        return std::pair<QString, std::pair<QString, qint64>>(QString::fromLatin1(table),
                                                              {QString::fromLatin1(key), id});
    };
    if (op == QLatin1String("stampAdd") || op == QLatin1String("stripAdd")) {
        const bool strip = op == QLatin1String("stripAdd");
        // Matched with binary collation, so only the exact marker text counts and not text the
        // program's collation would count as equal.
        const QList<QVariantList> stamps = db.rows(
            QStringLiteral("select idKleimo, lnkZavod, tPhoto, lnkItemsCol from Kleima where tText = ? collate binary"),
            {b["text"]});
        // For a stamp add, a collection record carrying the new comment while no stamp has the new
        // text means half of the add was written.
        const qint64 orphanComments =
            strip ? 0
                  : db.count(QStringLiteral("select count(*) from ItemsCol where mComment = ? collate binary"),
                             {b["comment"]});
        if (stamps.isEmpty())
            return orphanComments ? Verdict{State::Partial, QStringLiteral("collection record without the new stamp")}
                                  : Verdict{State::Absent, {}};
        if (stamps.size() > 1)
            return {State::Partial, QStringLiteral("%1 stamps with the new text").arg(stamps.size())};
        const QVariantList& s = stamps.first();
        if (s.value(1).toLongLong() != b.num("zavod"))
            return {State::Partial, QStringLiteral("stamp linked to factory %1").arg(s.value(1).toLongLong())};
        if (pictures.indexOf(s.value(2).toByteArray()) != b.num("photo"))
            return {State::Partial, QStringLiteral("stamp's photograph is not the picked one")};
        const QList<QVariantList> items = db.rows(
            QStringLiteral("select idItem, tInCol, tDubl, mComment from ItemsCol where lnkKleimo = ?"), {s.value(0)});
        if (items.size() != 1)
            return {State::Partial, QStringLiteral("%1 collection records for the new stamp").arg(items.size())};
        const QVariantList& i = items.first();
        const bool inCol = b["incol"] == QLatin1String("1");
        // Strip adds never set the duplicate flag, so the record's tDubl must be 0 for them.
        if (i.value(1).toBool() != inCol || i.value(2).toBool() != (!strip && b["dubl"] == QLatin1String("1")))
            return {State::Partial, QStringLiteral("collection record's flags differ")};
        if (!strip && i.value(3).toString() != b["comment"])
            return {State::Partial, QStringLiteral("collection record's comment differs")};
        // A strip add must always leave a back link, and a stamp add only when the stamp is in the
        // collection.
        const bool linked = s.value(3).toLongLong() == i.value(0).toLongLong();
        if ((strip || inCol) != linked)
            return {State::Partial, QStringLiteral("back link %1 where the record is %2")
                                        .arg(s.value(3).toLongLong())
                                        .arg(i.value(0).toLongLong())};
        return {State::Present, {}};
    }
    if (op == QLatin1String("stampEdit")) {
        // Three facts: the stamp has the new text, the record has the new comment and both new
        // flags, and the record has the new comment. The flags alone never decide Absent, since
        // random flags can equal the old ones.
        const bool text =
            db.count(QStringLiteral("select count(*) from Kleima where idKleimo = ? and tText = ? collate binary"),
                     {b.num("stamp"), b["text"]}) > 0;
        const bool record = db.count(QStringLiteral("select count(*) from ItemsCol where idItem = ? and mComment = ? "
                                                    "collate binary and tInCol = ? and tDubl = ?"),
                                     {b.num("item"), b["comment"], b.num("incol"), b.num("dubl")}) > 0;
        const bool comment =
            db.count(QStringLiteral("select count(*) from ItemsCol where idItem = ? and mComment = ? collate binary"),
                     {b.num("item"), b["comment"]}) > 0;
        if (text && record)
            return {State::Present, {}};
        if (!text && !comment)
            return {State::Absent, {}};
        return {State::Partial, QStringLiteral("stamp text written: %1, record written: %2").arg(text).arg(comment)};
    }
    if (op == QLatin1String("stampDelete"))
        return deleted(
            allOrNone(db, {byKey("Kleima", "idKleimo", b.num("stamp")), byKey("ItemsCol", "idItem", b.num("item"))}));
    if (op == QLatin1String("stripSave")) {
        const QList<QVariantList> r =
            db.rows(QStringLiteral("select tText, tPhoto from Kleima where idKleimo = ?"), {b.num("stamp")});
        if (r.isEmpty())
            return {State::Partial, QStringLiteral("the stamp is gone")};
        const int photo = pictures.indexOf(r.first().value(1).toByteArray());
        // With no new picture (-1), the old photograph is what a finished save leaves. For
        // example, photo -1 and oldphoto 2 want picture 2.
        const int wanted = b.num("photo") == -1 ? int(b.num("oldphoto")) : int(b.num("photo"));
        const bool text = r.first().value(0).toString() == b["text"];
        if (text && photo == wanted)
            return {State::Present, {}};
        // Absent needs the old state on both counts: the text not yet written and the photograph
        // still the one read before the save.
        if (!text && photo == int(b.num("oldphoto")))
            return {State::Absent, {}};
        return {State::Partial,
                QStringLiteral("text written: %1, photograph %2 where %3 was picked").arg(text).arg(photo).arg(wanted)};
    }
    if (op == QLatin1String("stripDelete")) {
        // The stamp and each of its records must be gone together.
        QList<std::pair<QString, std::pair<QString, qint64>>> rows = {byKey("Kleima", "idKleimo", b.num("stamp"))};
        for (qint64 item : b.nums("items"))
            rows << byKey("ItemsCol", "idItem", item);
        return deleted(allOrNone(db, rows));
    }
    if (op == QLatin1String("zavodDelete")) {
        // The factory, its stamps and their records must be gone together.
        QList<std::pair<QString, std::pair<QString, qint64>>> rows = {byKey("Zavod", "idZavod", b.num("zavod"))};
        for (qint64 stamp : b.nums("stamps"))
            rows << byKey("Kleima", "idKleimo", stamp);
        for (qint64 item : b.nums("items"))
            rows << byKey("ItemsCol", "idItem", item);
        return deleted(allOrNone(db, rows));
    }
    if (op == QLatin1String("zavodAdd") || op == QLatin1String("zavodEdit")) {
        // The places go into their dictionaries one by one, each on the user's Yes, and stay even
        // when the save stops later: any prefix of country, province, city, factory is whole.
        const QStringList kinds = {QStringLiteral("Strana"), QStringLiteral("Gubernia"), QStringLiteral("Gorod")};
        const QStringList names = {b["country"], b["province"], b["city"]};
        const QStringList isNew = {b["newcountry"], b["newprovince"], b["newcity"]};
        QList<qint64> ids;
        // For each place, the smallest key with that exact name, or 0 when there is none (min()
        // over no rows is NULL).
        for (int i = 0; i < 3; ++i)
            ids << db.scalar(
                         QStringLiteral("select min(id%1) from spr%1 where t%1 = ? collate binary").arg(kinds.at(i)),
                         {names.at(i)})
                       .toLongLong();
        const QList<QVariantList> factory =
            db.rows(QStringLiteral(
                        "select idZavod, lnkStrana, lnkGubernia, lnkGorod from Zavod where tLName = ? collate binary"),
                    {b["lname"]});
        // previousThere changes only at new places. An existing place above a new one does not
        // make the new one's presence wrong.
        bool previousThere = true;
        for (int i = 0; i < 3; ++i) {
            if (isNew.at(i) != QLatin1String("1"))
                continue;
            // For example, a new country that is missing followed by a new province that is
            // present means the save wrote the lower place before the upper one.
            if (ids.at(i) && !previousThere)
                return {State::Partial, QStringLiteral("new %1 added before the place above it").arg(kinds.at(i))};
            if (ids.at(i) && i > 0) {
                // The parent column is lnkStrana for a province and lnkGubernia for a city. The
                // entry must hang from the key found for the place above it.
                const qint64 parent = db.count(
                    QStringLiteral("select %1 from spr%2 where id%2 = ?")
                        .arg(i == 1 ? QStringLiteral("lnkStrana") : QStringLiteral("lnkGubernia"), kinds.at(i)),
                    {ids.at(i)});
                if (parent != ids.at(i - 1))
                    return {
                        State::Partial,
                        QStringLiteral("new %1 linked to %2, not %3").arg(kinds.at(i)).arg(parent).arg(ids.at(i - 1))};
            }
            previousThere = ids.at(i) != 0;
        }
        // No factory with the new name means the save did not happen. New places written before it
        // may remain and still be whole.
        if (factory.isEmpty())
            return {State::Absent, {}};
        if (factory.size() > 1)
            return {State::Partial, QStringLiteral("%1 factories with the new name").arg(factory.size())};
        const QVariantList& z = factory.first();
        if (op == QLatin1String("zavodEdit") && z.value(0).toLongLong() != b.num("zavod"))
            return {State::Partial, QStringLiteral("another factory got the new name")};
        for (int i = 0; i < 3; ++i) {
            // Each of the factory's three links must equal the key found by name. A name missing
            // from its dictionary (key 0) is partial too.
            if (!ids.at(i) || z.value(1 + i).toLongLong() != ids.at(i))
                return {State::Partial, QStringLiteral("factory's %1 is %2, not %3")
                                            .arg(kinds.at(i))
                                            .arg(z.value(1 + i).toLongLong())
                                            .arg(ids.at(i))};
        }
        return {State::Present, {}};
    }
    if (op == QLatin1String("sprAdd")) {
        const int level = int(b.num("level"));
        const QStringList kinds = {QStringLiteral("Strana"), QStringLiteral("Gubernia"), QStringLiteral("Gorod")};
        // For level 0 a constant 0 stands in the parent column, which matches the parent 0 the
        // driver wrote for a new country.
        const QString parentColumn = level == 1   ? QStringLiteral(", lnkStrana")
                                     : level == 2 ? QStringLiteral(", lnkGubernia")
                                                  : QStringLiteral(", 0");
        const QList<QVariantList> r = db.rows(
            QStringLiteral("select id%1%2 from spr%1 where t%1 = ? collate binary").arg(kinds.at(level), parentColumn),
            {b["name"]});
        if (r.isEmpty())
            return {State::Absent, {}};
        if (r.size() > 1 || r.first().value(1).toLongLong() != b.num("parent"))
            return {State::Partial, QStringLiteral("new entry written %1 times or under another parent").arg(r.size())};
        return {State::Present, {}};
    }
    if (op == QLatin1String("sprEdit")) {
        const QStringList kinds = {QStringLiteral("Strana"), QStringLiteral("Gubernia"), QStringLiteral("Gorod")};
        const QString kind = kinds.at(int(b.num("level")));
        const QList<QVariantList> r =
            db.rows(QStringLiteral("select t%1 from spr%1 where id%1 = ?").arg(kind), {b.num("id")});
        if (r.isEmpty())
            return {State::Partial, QStringLiteral("the edited entry is gone")};
        // The entry must still be there. Its name alone then decides whether the rename took
        // place.
        return {r.first().value(0).toString() == b["name"] ? State::Present : State::Absent, {}};
    }
    if (op == QLatin1String("sprDelete")) {
        const QStringList kinds = {QStringLiteral("Strana"), QStringLiteral("Gubernia"), QStringLiteral("Gorod")};
        const int level = int(b.num("level"));
        QList<std::pair<QString, std::pair<QString, qint64>>> rows = {
            {QStringLiteral("spr") + kinds.at(level), {QStringLiteral("id") + kinds.at(level), b.num("id")}}};
        for (qint64 p : b.nums("provinces"))
            rows << byKey("sprGubernia", "idGubernia", p);
        for (qint64 c : b.nums("cities"))
            rows << byKey("sprGorod", "idGorod", c);
        return deleted(allOrNone(db, rows));
    }
    if (op == QLatin1String("settings"))
        return {State::Present, {}}; // the file is checked on its own
    // An operation with no check here counts as partial, so it is reported as a violation.
    return {State::Partial, QStringLiteral("unknown operation ") + op};
}

// The sections and keys the settings file must hold, all of them, the name as the last save
// wrote it and every other value an integer.
QString settingsProblem(const QByteArray& bytes, const QString& user)
{
    if (bytes.isEmpty())
        return QStringLiteral("conf.ini is empty or missing");
    const QList<std::pair<QString, QStringList>> wanted = {
        {QStringLiteral("Kleima"),
         {QStringLiteral("Username"), QStringLiteral("MainX"), QStringLiteral("MainY"), QStringLiteral("MainH"),
          QStringLiteral("MainW"), QStringLiteral("MainWS")}},
        {QStringLiteral("KleimaTab"),
         {QStringLiteral("Col1"), QStringLiteral("Col2"), QStringLiteral("Col3"), QStringLiteral("Col4")}},
        {QStringLiteral("ZavodTab"),
         {QStringLiteral("Col1"), QStringLiteral("Col2"), QStringLiteral("Col3"), QStringLiteral("Col4")}},
        {QStringLiteral("StatTab1"), {QStringLiteral("Col1"), QStringLiteral("Col2")}},
        {QStringLiteral("StatTab2"), {QStringLiteral("Col1"), QStringLiteral("Col2")}},
        {QStringLiteral("SprTab1"), {QStringLiteral("Col1")}},
        {QStringLiteral("SprTab2"), {QStringLiteral("Col1")}},
        {QStringLiteral("SprTab3"), {QStringLiteral("Col1")}}};
    QHash<QString, QString> values;
    QString section;
    for (QByteArray line : bytes.split('\n')) {
        // Trimming strips the '\r' of each CRLF line, so "MainX=562\r" gives the value "562".
        line = line.trimmed();
        if (line.startsWith('[') && line.endsWith(']')) {
            section = QString::fromLocal8Bit(line.mid(1, line.size() - 2)).toLower();
        } else if (const qsizetype eq = line.indexOf('='); eq > 0) {
            values.insert(section + QLatin1Char('/') + QString::fromLocal8Bit(line.left(eq)).trimmed().toLower(),
                          QString::fromLocal8Bit(line.mid(eq + 1)));
        }
    }
    for (const auto& [name, keys] : wanted) {
        for (const QString& key : keys) {
            const QString path = name.toLower() + QLatin1Char('/') + key.toLower();
            if (!values.contains(path))
                return QStringLiteral("conf.ini lacks %1/%2").arg(name, key);
            bool number = false;
            values.value(path).trimmed().toInt(&number);
            if (key == QLatin1String("Username")) {
                if (!user.isEmpty() && values.value(path) != user)
                    return QStringLiteral("conf.ini names %1, not %2").arg(values.value(path), user);
            } else if (!number) {
                return QStringLiteral("conf.ini %1/%2 is not a number: %3").arg(name, key, values.value(path));
            }
        }
    }
    return {};
}

QList<Entry> readJournal(const QString& path)
{
    QList<Entry> entries;
    QList<QByteArray> lines = fileBytes(path).split('\n');
    // The piece after the last line break is a line the kill cut short (or nothing): not written.
    lines.removeLast();
    for (const QByteArray& raw : lines) {
        if (raw.isEmpty())
            continue;
        const QString line = QString::fromUtf8(raw);
        const QStringList parts = line.split(QLatin1Char('\t'));
        Entry e;
        // A line without a first field has no kind and matches none of the letters the parent
        // looks for.
        e.kind = parts.first().isEmpty() ? QChar() : parts.first().at(0);
        e.text = line;
        for (const QString& part : parts.mid(1)) {
            const qsizetype eq = part.indexOf(QLatin1Char('='));
            // Only the first '=' splits a field, so a value may contain '='. A part with no name
            // before '=' is skipped.
            if (eq > 0)
                e.f.insert(part.left(eq), part.mid(eq + 1));
        }
        entries << e;
    }
    return entries;
}

struct Totals {
    int kills = 0;
    int startsRefused = 0;
    int killedBeforeReady = 0;
    int operations = 0;
    // Raised once per kill that found a B entry with no E after it.
    int cutOperations = 0; // an operation was under way when the kill came
    int cutAndWhole = 0;   // ... and its effect was wholly there
    // Runs in which the catalogue's backup was missing or at least a day old before the driver
    // started.
    int backupsDue = 0;
    // Counts kills after which a .bak.tmp file modified since this run began was still beside the
    // catalogue.
    int killsInBackupCopy = 0; // the half-made copy was still beside the catalogue
    int emptiedLocks = 0;
    QMap<QString, int> byKind;
    QStringList violations;
};

class Parent {
public:
    // The folder is made absolute once, so every path built from it and handed to the driver names
    // the same files.
    Parent(const QString& folder, int kills, quint64 seed, int maxDelay)
        : m_folder(QDir(folder).absolutePath()), m_kills(kills), m_random(seed), m_seed(seed), m_maxDelay(maxDelay)
    {
    }

    // Refuses a folder that already holds anything. It then draws the pictures, reads them back,
    // seeds the catalogue and records the settings digest, so the first kill starts from a known
    // state.
    int run()
    {
        QDir dir(m_folder);
        if (dir.exists() && !dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot))
            fatal(QStringLiteral("%1 is not empty; give a new or empty folder").arg(m_folder));
        dir.mkpath(QStringLiteral("."));
        makePictures(m_folder);
        // In the order the driver reads them, so both sides number them alike.
        m_pictures = readPictures(m_folder);

        seedCatalogue(m_folder, m_pictures);
        // The file the parent expects until a finished settings save names another one.
        m_settingsSha = digest(fileBytes(settingsPath(m_folder)));

        QElapsedTimer clock;
        clock.start();
        for (int kill = 1; kill <= m_kills; ++kill) {
            runOnce(kill);
            // A progress line every 50 kills and after the last one.
            if (kill % 50 == 0 || kill == m_kills)
                std::printf("%d kills, %d operations finished, %d violations, %.0f s\n", kill, m_totals.operations,
                            int(m_totals.violations.size()), clock.elapsed() / 1000.0);
            std::fflush(stdout);
        }
        // A read-only handle opened for the final count only and closed at the end of the
        // statement.
        const qint64 stamps =
            Db(databasePath(m_folder), Db::Mode::ReadOnly).count(QStringLiteral("select count(*) from Kleima"));
        std::printf("\ncrash test of %s, seed %llu\n", qPrintable(m_folder), static_cast<unsigned long long>(m_seed));
        std::printf("  kills:                          %d\n", m_totals.kills);
        std::printf("  operations finished:            %d\n", m_totals.operations);
        QStringList kinds;
        for (auto it = m_totals.byKind.cbegin(); it != m_totals.byKind.cend(); ++it)
            kinds << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        std::printf("    %s\n", qPrintable(kinds.join(QStringLiteral(", "))));
        std::printf("  operations cut by the kill:     %d (%d of them wholly done, the rest wholly absent)\n",
                    m_totals.cutOperations, m_totals.cutAndWhole);
        std::printf("  kills before the window showed: %d\n", m_totals.killedBeforeReady);
        std::printf("  lock files left empty:          %d\n", m_totals.emptiedLocks);
        std::printf("  runs with an automatic backup due: %d (%d kills during its copy)\n", m_totals.backupsDue,
                    m_totals.killsInBackupCopy);
        std::printf("  stamps in the catalogue now:    %lld\n", static_cast<long long>(stamps));
        std::printf("  time:                           %.0f s\n", clock.elapsed() / 1000.0);
        std::printf("  violations:                     %d\n", int(m_totals.violations.size()));
        // At most 50 violations are listed; the count above gives the total.
        for (const QString& v : m_totals.violations.mid(0, 50))
            std::printf("    %s\n", qPrintable(v));
        return m_totals.violations.isEmpty() ? 0 : 1;
    }

private:
    void violation(int kill, const QString& what)
    {
        m_totals.violations << QStringLiteral("kill %1: %2").arg(kill).arg(what);
    }

    void runOnce(int kill)
    {
        // Now and then a day has passed since the last backup: this run makes one before its first change.
        const QString backup = databasePath(m_folder) + QStringLiteral(".bak");
        // When a backup exists, three runs in ten backdate it by two days, so that run is due to
        // make a new one.
        if (QFileInfo::exists(backup) && m_random.chance(0.3)) {
            QFile file(backup);
            if (file.open(QIODevice::ReadWrite))
                file.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime);
        }
        if (!QFileInfo::exists(backup) || QFileInfo(backup).lastModified().daysTo(QDateTime::currentDateTime()) >= 1)
            ++m_totals.backupsDue;

        // One journal per kill. Any old file with the same name is removed, because the driver
        // appends.
        const QString journal = m_folder + QStringLiteral("/journal-%1.txt").arg(kill);
        QFile::remove(journal);
        // For example, with the default 1500 the kill comes after 20 to 1500 ms. main refuses a
        // maximum below 20.
        const int delay = m_random.between(20, m_maxDelay);
        // Taken one second before the fork. A .bak.tmp modified at or after this moment counts as
        // made in this run.
        const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
        // All arguments are built before the fork, so the child does nothing but execl and _exit.
        const QByteArray self = QCoreApplication::applicationFilePath().toLocal8Bit();
        const QByteArray folder = m_folder.toLocal8Bit();
        const QByteArray journalPath = journal.toLocal8Bit();
        // Differs for each kill and repeats for the same seed. For example, seed 5 and kill 3 give
        // 5 × 1000003 + 3 = 5000018.
        const QByteArray seed = QByteArray::number(m_seed * 1000003ull + quint64(kill));
        const pid_t pid = fork();
        if (pid < 0)
            fatal(QStringLiteral("fork failed"));
        if (pid == 0) {
            execl(self.constData(), self.constData(), "--driver", folder.constData(), journalPath.constData(),
                  seed.constData(), static_cast<char*>(nullptr));
            // Reached only when execl fails. The parent then sees exit status 127 as a driver that
            // ended by itself.
            _exit(127);
        }
        // Sleep in small steps, so a driver that ends by itself is seen at once.
        QElapsedTimer waited;
        waited.start();
        int status = 0;
        bool endedItself = false;
        // Polls every 2 ms, so a driver that ends early is reaped at once and not killed later.
        while (waited.elapsed() < delay) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                endedItself = true;
                break;
            }
            QThread::usleep(2000);
        }
        // The kill is followed by a blocking wait, which reaps the child before any file is read.
        if (!endedItself) {
            ::kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        ++m_totals.kills;
        // Now and then the kill stands for a power cut: the lock file is left empty, as the disk may
        // keep a file whose content had not reached it yet. The next start must take it over.
        const QString lock = databasePath(m_folder) + QStringLiteral(".lock");
        // When a lock file exists, one kill in twenty empties it. The next start must then take
        // over a lock with no content.
        if (QFileInfo::exists(lock) && m_random.chance(0.05)) {
            QFile file(lock);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                ++m_totals.emptiedLocks;
        }
        const QFileInfo copy(databasePath(m_folder) + QStringLiteral(".bak.tmp"));
        if (copy.exists() && copy.lastModified() >= started)
            ++m_totals.killsInBackupCopy;

        const QList<Entry> entries = readJournal(journal);
        bool keepJournal = false;
        const int before = int(m_totals.violations.size());
        // The driver loops until it is killed, so ending by itself is always a violation. Any X
        // entries add the program's reason.
        if (endedItself) {
            QString why = WIFEXITED(status) ? QStringLiteral("exit status %1").arg(WEXITSTATUS(status))
                                            : QStringLiteral("signal %1").arg(WTERMSIG(status));
            for (const Entry& e : entries) {
                if (e.kind == QLatin1Char('X')) {
                    ++m_totals.startsRefused;
                    why += QStringLiteral(", start-up refused: ") + e["message"];
                }
            }
            violation(kill, QStringLiteral("the program ended by itself (%1)").arg(why));
        }
        bool ready = false;
        const Entry* cut = nullptr;
        const Entry* lastDone = nullptr;
        QHash<QString, const Entry*> begun;
        // A B line sets the cut operation and an E line clears it. After the scan, cut is the last
        // operation begun and not ended, and lastDone is the B entry of the last one finished.
        for (const Entry& e : entries) {
            if (e.kind == QLatin1Char('R'))
                ready = true;
            else if (e.kind == QLatin1Char('B'))
                begun.insert(e["seq"], &e), cut = &e;
            else if (e.kind == QLatin1Char('E')) {
                ++m_totals.operations;
                ++m_totals.byKind[e["op"]];
                // Null when no B line with that sequence number was read.
                lastDone = begun.value(e["seq"]);
                cut = nullptr;
                // A finished settings save makes its file the one to expect from now on.
                if (e["op"] == QLatin1String("settings"))
                    m_settingsSha = e["sha"];
            } else if (e.kind == QLatin1Char('F')) {
                violation(kill, QStringLiteral("operation %1 %2: %3").arg(e["seq"], e["op"], e["message"]));
            }
        }
        if (!ready)
            ++m_totals.killedBeforeReady;

        checkCatalogue(kill, cut, lastDone);
        checkSettings(kill, cut);

        // The journal stays on disk only when this kill added a violation.
        keepJournal = int(m_totals.violations.size()) > before;
        if (!keepJournal)
            QFile::remove(journal);
    }

    void checkCatalogue(int kill, const Entry* cut, const Entry* lastDone)
    {
        {
            // The live catalogue is opened inside its own block, so it is closed before the
            // backups are opened.
            Db db(databasePath(m_folder), Db::Mode::ReadWrite);
            if (!db.ok()) {
                violation(kill, QStringLiteral("catalogue does not open: ") + db.error());
                return;
            }
            const QString verdict = db.scalar(QStringLiteral("pragma integrity_check")).toString();
            // A failed integrity check ends the catalogue checks and skips the backup checks for
            // this kill.
            if (verdict != QLatin1String("ok")) {
                violation(kill, QStringLiteral("integrity_check: ") + verdict);
                return;
            }
            // The catalogue must still be in WAL mode.
            const QString mode = db.scalar(QStringLiteral("pragma journal_mode")).toString();
            if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
                violation(kill, QStringLiteral("journal mode is %1").arg(mode));
            for (const QString& v : invariantViolations(db, m_pictures))
                violation(kill, v);
            bool cutDone = false;
            if (cut) {
                ++m_totals.cutOperations;
                const Verdict v = effectOf(db, *cut, m_pictures);
                if (v.state == State::Partial)
                    violation(kill, QStringLiteral("cut operation half done: %1: %2").arg(cut->text, v.why));
                else if (v.state == State::Present)
                    ++m_totals.cutAndWhole;
                // Partial counts as done too. The last finished operation is then not checked,
                // because the cut one may have changed its rows.
                cutDone = v.state != State::Absent;
            }
            // The operation the kill cut may have changed what the last finished one wrote (an edit
            // of the stamp just added): the last finished one is checked when the cut one left nothing.
            if (lastDone && !cutDone) {
                const Verdict v = effectOf(db, *lastDone, m_pictures);
                if (v.state != State::Present)
                    violation(
                        kill,
                        QStringLiteral("finished operation is not (wholly) there: %1 %2").arg(lastDone->text, v.why));
            }
        }
        // The backup and the copy beside it, each checked only when it exists. They are read as
        // snapshots, so the check writes nothing beside them.
        for (const QString& suffix : {QStringLiteral(".bak"), QStringLiteral(".bak.1")}) {
            const QString path = databasePath(m_folder) + suffix;
            if (!QFileInfo::exists(path))
                continue;
            Db backup(path, Db::Mode::Snapshot);
            const QString verdict = backup.scalar(QStringLiteral("pragma integrity_check")).toString();
            // An open error or a verdict other than "ok" skips the invariants for that file.
            if (!backup.ok() || verdict != QLatin1String("ok")) {
                violation(kill, QStringLiteral("backup %1: %2 %3").arg(suffix, verdict, backup.error()));
                continue;
            }
            for (const QString& v : invariantViolations(backup, m_pictures))
                violation(kill, QStringLiteral("backup %1: %2").arg(suffix, v));
        }
    }

    void checkSettings(int kill, const Entry* cut)
    {
        const QByteArray bytes = fileBytes(settingsPath(m_folder));
        const QString sha = digest(bytes);
        // Unchanged since the last file the parent accepted.
        if (sha == m_settingsSha)
            return;
        // Not the last file written: only the save the kill cut may have put another one there, whole.
        if (cut && (*cut)["op"] == QLatin1String("settings")) {
            // Checked against the user that the cut save was writing. A whole file is adopted as
            // the new expected one.
            const QString problem = settingsProblem(bytes, (*cut)["user"]);
            if (problem.isEmpty()) {
                m_settingsSha = sha;
                return;
            }
            violation(kill, QStringLiteral("settings save cut: ") + problem);
            return;
        }
        const QString problem = settingsProblem(bytes, {});
        violation(kill, QStringLiteral("conf.ini changed outside a settings save%1")
                            .arg(problem.isEmpty() ? QString() : QStringLiteral(": ") + problem));
        // Adopted anyway, so the same changed file is not reported again after every later kill.
        m_settingsSha = sha;
    }

    QString m_folder;
    int m_kills;
    Random m_random;
    quint64 m_seed;
    int m_maxDelay;
    Pictures m_pictures;
    QString m_settingsSha;
    Totals m_totals;
};

int usage()
{
    std::fprintf(stderr, "usage: crash_test [--kills N] [--seed S] [--max-delay MS] <new or empty folder> | --temp\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    // Driver mode needs "--driver" first and three more arguments: folder, journal and seed.
    if (argc >= 5 && std::strcmp(argv[1], "--driver") == 0) {
#ifdef __linux__
        // The driver loops until it is killed: when the parent goes first, it goes with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that ended before prctl was called has left this process adopted by process 1,
        // so the driver stops at once with status 4.
        if (getppid() == 1)
            return 4;
#endif
        // The driver needs widgets, so it uses QApplication. The parent only draws images and uses
        // QGuiApplication.
        QApplication app(argc, argv);
        const QString folder = QString::fromLocal8Bit(argv[2]);
        // An unreadable seed reads as 0.
        Driver driver(folder, QString::fromLocal8Bit(argv[3]), QByteArray(argv[4]).toULongLong());
        return driver.run();
    }

    // The driver runs offscreen, and so does this process (it draws the pictures).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt wants a private runtime folder; without one every start of the driver complains.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // One folder per user id, readable and writable by its owner alone.
        const QByteArray runtime = QByteArray("/tmp/crash_test-runtime-") + QByteArray::number(getuid());
        QDir().mkpath(QString::fromLocal8Bit(runtime));
        QFile::setPermissions(QString::fromLocal8Bit(runtime),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime);
    }
    QGuiApplication app(argc, argv);
    int kills = 500;
    bool temporary = false;
    int maxDelay = 1500;
    // The clock gives the default seed. The summary prints it, so a run can be repeated with
    // --seed.
    quint64 seed = quint64(QDateTime::currentMSecsSinceEpoch());
    QString folder;
    const QStringList args = app.arguments().mid(1);
    // A flag without its value, an unknown flag or a second folder leads to usage().
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--kills") && i + 1 < args.size())
            kills = args.at(++i).toInt();
        else if (a == QLatin1String("--seed") && i + 1 < args.size())
            seed = args.at(++i).toULongLong();
        else if (a == QLatin1String("--max-delay") && i + 1 < args.size())
            maxDelay = args.at(++i).toInt();
        else if (a == QLatin1String("--temp"))
            temporary = true;
        else if (folder.isEmpty() && !a.startsWith(QLatin1String("--")))
            folder = a;
        else
            return usage();
    }
    // --temp: a folder of its own, removed afterwards unless something was violated.
    std::unique_ptr<QTemporaryDir> scratch;
    // A folder given on the command line wins over --temp. The catalogue goes into a subfolder,
    // which the parent then creates new.
    if (temporary && folder.isEmpty()) {
        scratch = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/crash_test-XXXXXX"));
        folder = scratch->path() + QStringLiteral("/catalogue");
    }
    // Rejects a missing folder, a count of kills of zero or less, and a maximum delay below the 20
    // ms minimum.
    if (folder.isEmpty() || kills <= 0 || maxDelay < 20)
        return usage();
    Parent parent(folder, kills, seed, maxDelay);
    const int status = parent.run();
    // Kept after violations for inspection. Otherwise QTemporaryDir removes the folder when it is
    // destroyed.
    if (scratch && status != 0) {
        scratch->setAutoRemove(false);
        std::printf("the catalogue and the journals of the violating kills stay in %s\n", qPrintable(folder));
    }
    return status;
}
