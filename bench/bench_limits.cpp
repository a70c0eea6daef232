// The program's figures on big catalogues, each beside the physical limit of the same work
// measured in the same run, as a ratio: a noisy machine slows both alike, so the ratio shows
// what the program adds. bench/run builds the catalogues and runs this under Xvfb; see
// bench/README.md for the rows and their goals.
//
//   bench_limits <data folder> [runs [group]]  the table (catalogues in <folder>/20000, <folder>/100000);
//                                              group: startup, memory, lists, filter, details, strip or export
//   bench_limits --rss <program folder>    helper: start the program there, print its RSS in KiB
#include "DataModule.h"
#include "DeferredBlobs.h"
#include "ErrorReporter.h"
#include "ChoiceList.h"
#include "GridView.h"
#include "ImageControl.h"
#include "JetTranslator.h"
#include "catalogue/KleimaTab.h"
#include "catalogue/KleimoDetails.h"
#include "MainWindow.h"
#include "Program.h"
#include "Schema.h"
#include "QtWindowSystem.h"
#include "ScriptedWindowSystem.h"
#include "reports/HtmlReports.h"
#include "dictionaries/SprLookup.h"
#include "catalogue/StampListSql.h"
#include "TabControl.h"
#include "factories/ZavodList.h"
#include "factories/ZavodTab.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <cstdio>
#include <functional>
#include <jpeglib.h>
#include <sqlite3.h>
#include <unistd.h>
#include <vector>

namespace {

// Rounds per measured pair, set from the second argument and never below 1; the export and memory
// rows take max(3, g_runs / 2) rounds instead, e.g. 3 for the default 5.
int g_runs = 5;
QString g_only; // a group of rows to run alone: startup, memory, lists, filter, details, strip, export

// True when no group was named or the name matches exactly; any other name turns off every group,
// leaving an empty table.
bool runs(const char* group)
{
    return g_only.isEmpty() || g_only == QLatin1String(group);
}

// Takes the values by copy so sorting leaves the caller's vector alone: {3, 1, 2} gives 2, {4, 1,
// 3, 2} gives (2 + 3) / 2 = 2.5, and an empty vector gives 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0);
}

// Wall-clock time of one call, from nanoseconds to milliseconds.
double millisecondsOf(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// A figure and its limit, each the median of g_runs runs, taken in turns so that a burst of
// noise falls on both.
struct Measured {
    double figure = 0, limit = 0;
};

// The optional before step runs ahead of every figure, warm-up included, and is never timed; it
// puts the program back in the state a figure starts from. Within each round the figure is timed
// before the limit, so a limit may use what its figure just set.
Measured measurePair(const std::function<void()>& figure, const std::function<void()>& limit,
                     const std::function<void()>& before = {})
{
    std::vector<double> f, l;
    // One unmeasured round of each warms the caches the same way.
    if (before)
        before();
    figure();
    limit();
    for (int i = 0; i < g_runs; ++i) {
        if (before)
            before();
        f.push_back(millisecondsOf(figure));
        l.push_back(millisecondsOf(limit));
    }
    return {median(f), median(l)};
}

// ---------------------------------------------------------------- the table

struct Row {
    // Texts for the table: what was measured, what it is set against, and the goal as shown.
    QString figure, limit, goal;
    double figureValue = 0, limitValue = 0;
    QString unit = QStringLiteral("ms");
    // Met when the ratio is at most maxRatio, or (difference rows) figure - limit is at most maxExtra.
    double maxRatio = 0, maxExtra = -1, maxAbsolute = -1;
    bool pending = false;
};

std::vector<Row> g_rows;

// Every enabled check must hold; a check is off at its default (maxRatio 0, maxExtra and
// maxAbsolute -1), so a row with none enabled is met. For example figure 14 ms, limit 10 ms,
// maxRatio 1.5: 14 ≤ 15, met.
QString verdict(const Row& row)
{
    if (row.pending)
        return QStringLiteral("pending");
    bool met = true;
    if (row.maxRatio > 0)
        met = met && row.figureValue <= row.maxRatio * row.limitValue;
    if (row.maxExtra >= 0)
        met = met && row.figureValue - row.limitValue <= row.maxExtra;
    if (row.maxAbsolute >= 0)
        met = met && row.figureValue <= row.maxAbsolute;
    return met ? QStringLiteral("met") : QStringLiteral("MISSED");
}

QString ratioText(const Row& row)
{
    if (row.pending)
        return QStringLiteral("-");
    // Difference rows show the signed excess in the row's unit, e.g. figure 112.4 MB and limit
    // 90.0 MB give "+22.4 MB"; a negative excess carries its own minus sign.
    if (row.maxExtra >= 0)
        return QStringLiteral("%1%2 %3").arg(row.figureValue >= row.limitValue ? "+" : "")
            .arg(row.figureValue - row.limitValue, 0, 'f', 1).arg(row.unit);
    // Other rows show the ratio to two places, or 0.00x when the limit is not positive.
    return QStringLiteral("%1x").arg(row.limitValue > 0 ? row.figureValue / row.limitValue : 0.0, 0, 'f', 2);
}

// Each row is printed and flushed as soon as it is measured, so the table so far is out even if a
// later row stops the run with qFatal; the row is then kept for the closing count.
void addRow(Row row)
{
    std::printf("| %s | %s | %.1f %s | %.1f %s | %s | %s | %s |\n", qPrintable(row.figure), qPrintable(row.limit),
                row.figureValue, qPrintable(row.unit), row.limitValue, qPrintable(row.unit), qPrintable(ratioText(row)),
                qPrintable(row.goal), qPrintable(verdict(row)));
    std::fflush(stdout);
    g_rows.push_back(std::move(row));
}

QString thousands(int stamps)
{
    // Whole thousands by integer division: 20000 gives "20k", 100000 gives "100k".
    return QStringLiteral("%1k").arg(stamps / 1000);
}

// ---------------------------------------------------------------- raw SQLite

// Prepares, binds and steps the statement the query runs (translated, photographs deferred),
// reading every column as the engine gives it: what any program showing the rows must do.
struct RawStatement {
    QString sql;
    QString ownerName; // bound to LNAME when not empty
};

// The Jet text is translated, prepared once as a probe to learn which result columns are declared
// BLOB (the comparison ignores case, and a column with no declared type counts as not binary), and
// handed to planDeferredBlobs; the probe is finalised and only the planned SQL is kept.
RawStatement rawStatementOf(sqlite3* db, const QString& jetText, const QString& ownerName = {})
{
    const QString sql = translateJetSql(jetText);
    sqlite3_stmt* probe = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &probe, nullptr) != SQLITE_OK)
        qFatal("raw prepare failed: %s", sqlite3_errmsg(db));
    QVector<bool> binary;
    for (int c = 0; c < sqlite3_column_count(probe); ++c) {
        const char* type = sqlite3_column_decltype(probe, c);
        binary.push_back(type && QByteArray(type).toUpper() == "BLOB");
    }
    const DeferredBlobPlan plan = planDeferredBlobs(db, probe, sql, binary);
    sqlite3_finalize(probe);
    return {plan.sql, ownerName};
}

// Prepares afresh on every call, so preparing is part of the limit just as reopening is part of
// the figure; LNAME is bound only when an owner name was given.
int stepRaw(sqlite3* db, const RawStatement& statement)
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = statement.sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK)
        qFatal("raw prepare failed: %s", sqlite3_errmsg(db));
    if (!statement.ownerName.isEmpty()) {
        const QByteArray name = statement.ownerName.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the text, since name is a local that goes out of
        // scope before the statement is stepped.
        sqlite3_bind_text(stmt, sqlite3_bind_parameter_index(stmt, ":LNAME"), name.constData(), int(name.size()),
                          SQLITE_TRANSIENT);
    }
    int rows = 0;
    const int columns = sqlite3_column_count(stmt);
    // Volatile, so each value read counts as used and the column reads are not optimised away.
    volatile size_t touched = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                touched = touched + size_t(sqlite3_column_int64(stmt, c));
                break;
            case SQLITE_FLOAT:
                touched = touched + size_t(sqlite3_column_double(stmt, c));
                break;
            case SQLITE_NULL:
                break;
            default:
                // Text and blob values: their byte count and first byte are read, which makes
                // SQLite produce the value.
                touched = touched + size_t(sqlite3_column_bytes(stmt, c)) + size_t(*sqlite3_column_text(stmt, c));
                break;
            }
        }
        ++rows;
    }
    sqlite3_finalize(stmt);
    return rows;
}

// Only the first column of the first row is read: integers become qlonglong, text QString and
// blobs QByteArray; a float, a NULL or no row at all gives an invalid QVariant, which the callers'
// toLongLong and toString turn into 0 and an empty string.
QVariant scalar(sqlite3* db, const QString& sql)
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK)
        qFatal("prepare failed: %s", sqlite3_errmsg(db));
    QVariant value;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        if (sqlite3_column_type(stmt, 0) == SQLITE_INTEGER)
            value = qlonglong(sqlite3_column_int64(stmt, 0));
        else if (sqlite3_column_type(stmt, 0) == SQLITE_TEXT)
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        else if (sqlite3_column_type(stmt, 0) == SQLITE_BLOB)
            value = QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, 0)), sqlite3_column_bytes(stmt, 0));
    }
    sqlite3_finalize(stmt);
    return value;
}

// ---------------------------------------------------------------- raw libjpeg-turbo

// Decodes at the largest DCT reduction that still covers `need`, into BGRX rows: the least
// work that shows the photograph at that size.
size_t decodeRaw(const QByteArray& bytes, const QSize& need)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()), (unsigned long)bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    // Four bytes per pixel, which the buffer size and row stride below rely on.
    cinfo.out_color_space = JCS_EXT_BGRX;
    cinfo.scale_num = 1;
    cinfo.scale_denom = 1;
    // Tries 1/8 first, the smallest output, then 1/4 and 1/2, keeping 1/1 when none still covers
    // need. A 4000x3000 photograph with need 600x450: 500 wide at 1/8 is too small, 1000x750 at
    // 1/4 covers it, so 1/4 is used.
    for (unsigned denom : {8u, 4u, 2u}) {
        if (cinfo.image_width / denom >= unsigned(need.width()) && cinfo.image_height / denom >= unsigned(need.height())) {
            cinfo.scale_denom = denom;
            break;
        }
    }
    jpeg_start_decompress(&cinfo);
    std::vector<unsigned char> pixels(size_t(cinfo.output_width) * cinfo.output_height * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels.data() + size_t(cinfo.output_scanline) * cinfo.output_width * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    // Only the buffer's size is returned; the pixels are dropped.
    return pixels.size();
}

// ---------------------------------------------------------------- waiting for the screen

// Records which widgets have been painted since the last reset.
class PaintWatch : public QObject {
public:
    void watch(QWidget* widget) { widget->installEventFilter(this); }
    void reset() { m_painted.clear(); }
    bool painted(QObject* widget) const { return m_painted.contains(widget); }

protected:
    // Returns false so the widget still receives and handles its paint event; the watch only notes
    // it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted.insert(watched);
        return false;
    }

private:
    QSet<QObject*> m_painted;
};

// Runs the event loop until done() holds (the work the user waits for has reached the screen).
void runEventsUntil(const std::function<bool()>& done)
{
    // Processing waits for events, so the 1 ms timer is what brings the loop back to check done()
    // when nothing else happens; past 60 s the run stops with qFatal.
    QElapsedTimer timeout;
    timeout.start();
    QTimer tick; // wakes the loop to look again
    tick.start(1);
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (timeout.elapsed() > 60000)
            qFatal("the screen did not show the work within a minute");
    }
    // Delivers events posted while done() became true, so the next step starts from a settled
    // queue.
    QCoreApplication::sendPostedEvents();
}

// ---------------------------------------------------------------- the program in this process

struct ShownProgram {
    ScriptedWindowSystem windows;
    std::unique_ptr<Program> program;

    // Starts the program in this process with scripted dialogs, shows its main window and waits
    // until it is visible, then gives it 300 ms of events in slices of up to 20 ms.
    explicit ShownProgram(const QString& folder)
    {
        program = std::make_unique<Program>(windows, folder);
        if (!program->startUp())
            qFatal("the program did not start in %s", qPrintable(folder));
        program->showMainWindow();
        TfrmMainRus* window = program->context().frmMainRus;
        window->activateWindow();
        runEventsUntil([window] { return window->isVisible(); });
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The lists whole, as the user has them once scrolled to their ends: start-up shows the
        // first screens while the rest is still being read.
        for (Query* list : {&data().ADOKleima, &data().ADOZavod})
            list->valueAt(list->recordCount() - 1, 0);
    }
    // Both accessors go through the program's context, so they are valid only while program lives.
    TfrmMainRus& window() { return *program->context().frmMainRus; }
    TMyData& data() { return *program->context().MyData; }
};

// ---------------------------------------------------------------- rows measured in this process

struct Catalogue {
    int stamps;
    QString folder;
    // The catalogue file name inside the folder, the same one programFolder and main look for.
    QString path() const { return folder + QStringLiteral("/kilnmarksdb.mdb"); }
};

// The most frequent value of a filter, so the measured list is the largest that filter gives.
struct FilterValues {
    QString strana, gubernia, gorod, owner;
};

FilterValues commonestFilters(sqlite3* db)
{
    // %1 names a dictionary: "Strana" gives sprStrana.tStrana joined on Zavod.lnkStrana =
    // idStrana. Collection records are counted per dictionary entry and the name with the most is
    // returned; the result is empty when the query gives no row.
    const auto commonest = [db](const QString& kind) {
        return scalar(db, QStringLiteral("select spr%1.t%1 from ItemsCol join Kleima on idKleimo=ItemsCol.lnkKleimo "
                                         "join Zavod on idZavod=Kleima.lnkZavod join spr%1 on id%1=Zavod.lnk%1 "
                                         "group by id%1 order by count(*) desc limit 1")
                                  .arg(kind))
            .toString();
    };
    FilterValues values;
    values.strana = commonest(QStringLiteral("Strana"));
    values.gubernia = commonest(QStringLiteral("Gubernia"));
    values.gorod = commonest(QStringLiteral("Gorod"));
    // collate binary groups surnames by their exact bytes, so names that differ only in case are
    // counted apart.
    values.owner = scalar(db, QStringLiteral("select tLName collate binary from ItemsCol join Kleima on "
                                             "idKleimo=ItemsCol.lnkKleimo join Zavod on idZavod=Kleima.lnkZavod "
                                             "group by tLName collate binary order by count(*) desc limit 1"))
                       .toString();
    return values;
}

// Five rows: no filter, then each of country, province, city and owner alone at its commonest
// value. The figure reopens a fresh Query through StampListSql::appendTo, with dictionary ids
// looked up by name through SprLookup; the limit steps the same built text once translated and
// with photographs deferred.
void stampListRows(ShownProgram& shown, const Catalogue& catalogue, const FilterValues& values)
{
    TMyData& data = shown.data();
    sqlite3* db = data.ADOConnection.handle();
    struct Case {
        QString name;
        StampListSql::Filters filters;
    };
    const auto one = [](const QString& text) { return FilterChoice{1, text}; };
    std::vector<Case> cases = {
        {QStringLiteral("all filters \"Все\""), {}},
        {QStringLiteral("country"), {one(values.strana), {}, {}, {}}},
        {QStringLiteral("province"), {{}, one(values.gubernia), {}, {}}},
        {QStringLiteral("city"), {{}, {}, one(values.gorod), {}}},
        {QStringLiteral("owner"), {{}, {}, {}, one(values.owner)}},
    };
    for (const Case& c : cases) {
        Query list(data.ADOConnection);
        SprLookup lookup(data);
        const StampListSql builder(
            [&lookup](const QString& kind, const QString& name) { return lookup.GetSprId(kind, name); });
        const StampListSql::Statement statement = builder.build(c.filters);
        // The built lines are joined with CRLF and given a closing CRLF before translation; the
        // owner name, when set, is bound as LNAME.
        const RawStatement raw = rawStatementOf(db, statement.lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"),
                                                statement.ownerName.value_or(QString()));
        int rows = 0;
        const Measured m = measurePair(
            [&] {
                list.close();
                list.clearSql();
                builder.appendTo(list, data, c.filters);
                list.open();
                list.first();
                // rows ends up as the count of the last figure round, for the row's caption.
                rows = list.recordCount();
            },
            [&] { stepRaw(db, raw); });
        Row row{QStringLiteral("stamp list, %1, %2 (%3 rows)").arg(c.name, thousands(catalogue.stamps)).arg(rows),
                QStringLiteral("raw SQLite stepping of the same statement"), QStringLiteral("≤ 1.5x")};
        row.figureValue = m.figure;
        row.limitValue = m.limit;
        row.maxRatio = 1.5;
        addRow(row);
    }
}

void factoryListRow(ShownProgram& shown, const Catalogue& catalogue)
{
    TMyData& data = shown.data();
    sqlite3* db = data.ADOConnection.handle();
    Query list(data.ADOConnection);
    const RawStatement raw =
        rawStatementOf(db, ZavodList::RefreshZavodListSql().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    int rows = 0;
    const Measured m = measurePair(
        [&] {
            // ZavodList::reopen runs the factory list's own statement; the limit steps the text of
            // RefreshZavodListSql after the same translation.
            ZavodList::reopen(list);
            rows = list.recordCount();
        },
        [&] { stepRaw(db, raw); });
    Row row{QStringLiteral("factory list, %1 brickworks").arg(rows), QStringLiteral("raw SQLite stepping, same statement"),
            QStringLiteral("≤ 1.5x")};
    row.figureValue = m.figure;
    row.limitValue = m.limit;
    row.maxRatio = 1.5;
    addRow(row);
    (void)catalogue;
}

ChoiceList* filterList(ShownProgram& shown, const char* name)
{
    // Found by object name anywhere under the main window; a missing one stops the run.
    auto* list = shown.window().findChild<ChoiceList*>(QString::fromLatin1(name));
    if (!list)
        qFatal("no filter list %s", name);
    return list;
}

// A pick from the drop-down, as the window system delivers it: the entry becomes current, then activated.
void pick(ChoiceList* list, int index)
{
    // The index is set first, so handlers of activated read the picked entry as current.
    list->setCurrentIndex(index);
    emit list->activated(index);
}

void filterChangeRows(ShownProgram& shown, const Catalogue& catalogue, const FilterValues& values)
{
    TMyData& data = shown.data();
    sqlite3* db = data.ADOConnection.handle();
    // The stamp page is brought forward so its list view is the one that paints.
    shown.window().PageControl1()->requestPageChange(0);
    KleimaTab* tab = shown.window().TabSheet1();
    QWidget* viewport = tab->listView()->viewport();
    PaintWatch watch;
    watch.watch(viewport);
    ChoiceList* gubernia = filterList(shown, "cbFilterGubernia");
    const int provinceIndex = gubernia->findText(values.gubernia);

    // Two rows: "Все" (index 0) to the commonest province, then back; each timed change starts
    // from the other end, set by the untimed before step.
    for (const bool toProvince : {true, false}) {
        const int target = toProvince ? provinceIndex : 0;
        const int other = toProvince ? 0 : provinceIndex;
        const auto change = [&](int index) {
            watch.reset();
            pick(gubernia, index);
            // A change ends when the list's viewport has been painted after the pick.
            runEventsUntil([&] { return watch.painted(viewport); });
        };
        // One untimed change to the target first, so the raw statement is taken from the text the
        // list then runs with that filter, and rows is its count.
        change(target);
        const RawStatement raw = rawStatementOf(db, data.ADOKleima.sqlText());
        const int rows = data.ADOKleima.recordCount();
        const Measured m = measurePair([&] { change(target); }, [&] { stepRaw(db, raw); },
                                       [&] { change(other); });
        Row row{QStringLiteral("filter change on \"Клейма\", %1 → %2, %3 (%4 rows)")
                    .arg(toProvince ? QStringLiteral("\"Все\"") : QStringLiteral("a province"),
                         toProvince ? QStringLiteral("a province") : QStringLiteral("\"Все\""),
                         thousands(catalogue.stamps))
                    .arg(rows),
                QStringLiteral("the raw statement"), QStringLiteral("≤ 2x")};
        row.figureValue = m.figure;
        row.limitValue = m.limit;
        row.maxRatio = 2.0;
        addRow(row);
    }
    // Back to "Все"; runEventsUntil with an always-true test only delivers posted events, without
    // waiting for a paint.
    pick(gubernia, 0);
    runEventsUntil([&] { return true; });
}

void detailsPanelRow(ShownProgram& shown)
{
    TMyData& data = shown.data();
    sqlite3* db = data.ADOConnection.handle();
    shown.window().PageControl1()->requestPageChange(0);
    KleimaTab* tab = shown.window().TabSheet1();
    // A 12-megapixel photograph on a brickworks other than the strip's.
    const qlonglong stamp =
        scalar(db, QStringLiteral("select idKleimo from Kleima where length(tPhoto) > 2000000 order by idKleimo desc"))
            .toLongLong();
    // The highest id among stamps with over 2,000,000 bytes of photograph; it must be in the
    // current stamp list, or the run stops.
    if (!data.ADOKleima.locate(QStringLiteral("idKleimo"), stamp))
        qFatal("the stamp with a large photograph is not in the list");
    ImageControl* photo = tab->details()->KleimoPhoto;
    PaintWatch watch;
    watch.watch(photo);
    const QByteArray bytes =
        scalar(db, QStringLiteral("select tPhoto from Kleima where idKleimo=%1").arg(stamp)).toByteArray();
    QSize need;
    const Measured m = measurePair(
        [&] {
            // What a click on the row runs, until the photograph is on the screen.
            watch.reset();
            tab->cxGrid1DBTableView1CellClick();
            // Done only when the photo widget has painted and is no longer decoding, so a paint
            // while decoding is still under way does not end the wait.
            runEventsUntil([&] { return watch.painted(photo) && !photo->isDecoding(); });
            // need is the photograph's on-screen size in device pixels, e.g. a 400x300 picture
            // rectangle at a ratio of 2.0 gives 800x600. The warm-up runs the figure before the
            // first limit, so need is set before decodeRaw first reads it.
            need = photo->pictureRect().size() * photo->devicePixelRatioF();
        },
        [&] { decodeRaw(bytes, need); });
    Row row{QStringLiteral("details panel, a 12 MP photograph (%1 MB)").arg(double(bytes.size()) / 1048576.0, 0, 'f', 1),
            QStringLiteral("libjpeg-turbo decoding the bytes at the DCT scale for %1x%2").arg(need.width()).arg(need.height()),
            QStringLiteral("≤ 1.3x")};
    row.figureValue = m.figure;
    row.limitValue = m.limit;
    row.maxRatio = 1.3;
    addRow(row);
}

void stripRow(ShownProgram& shown)
{
    TMyData& data = shown.data();
    sqlite3* db = data.ADOConnection.handle();
    // The factory with the most stamps whose photograph exceeds 2,000,000 bytes.
    const qlonglong works = scalar(db, QStringLiteral("select lnkZavod from Kleima where length(tPhoto) > 2000000 "
                                                      "group by lnkZavod order by count(*) desc limit 1"))
                                .toLongLong();
    // Page 1 holds the strip; the always-true wait only delivers the page change's posted events.
    shown.window().PageControl1()->requestPageChange(1);
    runEventsUntil([] { return true; });
    std::vector<ImageControl*> photos;
    PaintWatch watch;
    // The six slots by name, ZavodKleimo1Photo to ZavodKleimo6Photo; any missing one stops the
    // run.
    for (int n = 1; n <= 6; ++n) {
        auto* photo = shown.window().findChild<ImageControl*>(QStringLiteral("ZavodKleimo%1Photo").arg(n));
        if (!photo)
            qFatal("no strip slot %d", n);
        photos.push_back(photo);
        watch.watch(photo);
    }
    std::vector<QByteArray> bytes;
    std::vector<QSize> need(6);
    // Locating the factory fills the strip; done when all six slots have painted and none is
    // decoding.
    const auto show = [&] {
        watch.reset();
        shown.window().operations().LocateZavod(int(works));
        runEventsUntil([&] {
            return std::all_of(photos.begin(), photos.end(),
                               [&](ImageControl* p) { return watch.painted(p) && !p->isDecoding(); });
        });
    };
    // One untimed show, so each slot's bytes and device-pixel size can be read for the limit; a
    // slot holding under 2,000,000 bytes stops the run.
    show();
    for (int n = 0; n < 6; ++n) {
        bytes.push_back(photos[size_t(n)]->picture().bytes());
        need[size_t(n)] = photos[size_t(n)]->pictureRect().size() * photos[size_t(n)]->devicePixelRatioF();
        if (bytes.back().size() < 2000000)
            qFatal("strip slot %d does not hold a 12-megapixel photograph", n + 1);
    }
    const Measured m = measurePair(show, [&] {
        for (int n = 0; n < 6; ++n)
            decodeRaw(bytes[size_t(n)], need[size_t(n)]);
    });
    Row row{QStringLiteral("strip, six 12 MP photographs"),
            QStringLiteral("six raw decodes at the slots' DCT scale"), QStringLiteral("≤ 1.0x")};
    row.figureValue = m.figure;
    row.limitValue = m.limit;
    // The goal is 1.0x: the strip may take no longer than six raw decodes.
    row.maxRatio = 1.0;
    addRow(row);
    shown.window().PageControl1()->requestPageChange(0);
}

// The export as the menu runs it, with the real progress window; the save dialog answers a
// prepared path and the done message is taken as read.
class ExportWindows : public QtWindowSystem {
public:
    QString path;
    // Every save dialog is answered with path, which is set before each export.
    QString saveFile(const SaveOptions&) override { return path; }
    void information(const QString&) override {}
    void error(const QString& text) override { qFatal("the export failed: %s", qPrintable(text)); }
};

// The least a copy of the photographs does: each file read whole and written to a new file.
void copyFiles(const QString& from, const QStringList& names, const QString& to)
{
    QDir().mkpath(to);
    QByteArray buffer;
    for (const QString& name : names) {
        const int in = ::open(QFile::encodeName(from + QLatin1Char('/') + name).constData(), O_RDONLY);
        struct stat info {};
        if (in < 0 || ::fstat(in, &info) != 0)
            qFatal("cannot read %s", qPrintable(name));
        buffer.resize(qsizetype(info.st_size));
        const bool read = ::read(in, buffer.data(), size_t(buffer.size())) == ssize_t(buffer.size());
        ::close(in);
        const int out =
            ::open(QFile::encodeName(to + QLatin1Char('/') + name).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (!read || out < 0 || ::write(out, buffer.constData(), size_t(buffer.size())) != ssize_t(buffer.size()) ||
            ::close(out) != 0)
            qFatal("cannot copy %s", qPrintable(name));
    }
}

// Opens its own connection to the catalogue, writes each record's photograph from the full
// report's query to export-source as <idItem>.jpg, then alternates the menu's export into
// export-out with a plain copy of those files into export-out/Photo. measurePair is not used:
// there is no warm-up round, and each side is timed from an emptied, synced folder.
void exportRow(const QString& dataFolder, const Catalogue& catalogue)
{
    TMyData data;
    data.ADOConnection.setDefaultDatabase(catalogue.path());
    data.ADOConnection.open();
    // The photographs the report writes, as plain files on the same disk: what the limit copies.
    const QString source = dataFolder + QStringLiteral("/export-source");
    QDir(source).removeRecursively();
    QDir().mkpath(source);
    QStringList names;
    qint64 bytes = 0;
    {
        Query& rows = data.ADOQuery;
        rows.close();
        rows.setSql(HtmlReports::fullReport().query);
        rows.open();
        for (rows.first(); !rows.eof(); rows.next()) {
            const QString name = data.GetFieldText(rows, QStringLiteral("idItem")) + QStringLiteral(".jpg");
            const QByteArray photo = data.GetBlobStream(rows, QStringLiteral("tPhoto"));
            QFile file(source + QLatin1Char('/') + name);
            if (!file.open(QIODevice::WriteOnly) || file.write(photo) != photo.size())
                qFatal("cannot write the source photographs");
            names << name;
            bytes += photo.size();
        }
        rows.close();
    }
    ExportWindows windows;
    windows.setProgressDelay(0);
    AppContext context(windows, catalogue.folder);
    context.MyData = &data;
    HtmlReports reports(context);
    const QString out = dataFolder + QStringLiteral("/export-out");
    const auto fresh = [&] {
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        ::sync(); // the run before is on the disk, not still being written
    };
    std::vector<double> f, l;
    // At least three rounds: max(3, g_runs / 2), e.g. 3 for g_runs 5 and 5 for g_runs 10.
    for (int i = 0; i < qMax(3, g_runs / 2); ++i) {
        fresh();
        windows.path = out + QStringLiteral("/bricksFull.html");
        f.push_back(millisecondsOf([&] { reports.mnuExportAllClick(); }));
        fresh();
        l.push_back(millisecondsOf([&] { copyFiles(source, names, out + QStringLiteral("/Photo")); }));
    }
    QDir(out).removeRecursively();
    QDir(source).removeRecursively();
    Row row{QStringLiteral("HTML export of the whole collection, %1 (%2 records, %3 MB of photographs)")
                .arg(thousands(catalogue.stamps))
                .arg(names.size())
                .arg(double(bytes) / 1048576.0, 0, 'f', 0),
            QStringLiteral("copying the same photograph bytes to the same disk"), QStringLiteral("≤ 1.3x")};
    row.figureValue = median(f);
    row.limitValue = median(l);
    row.maxRatio = 1.3;
    addRow(row);
}

// ---------------------------------------------------------------- rows measured in other processes

QString kleimaProgram()
{
    // The program's path, fixed when this file is built.
    return QStringLiteral(KLEIMA_PROGRAM);
}

// A registered user's settings, so that start-up goes straight to the main window.
void writeSettings(const QString& folder)
{
    // Overwrites any earlier settings; the run stops if the file cannot be written.
    QFile settings(folder + QStringLiteral("/conf.ini"));
    if (!settings.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        settings.write("[Kleima]\r\nUsername=Bench\r\n") < 0)
        qFatal("cannot write the settings in %s", qPrintable(folder));
}

// A program folder: the program and the catalogue side by side, as the user has them.
QString programFolder(const QString& dataFolder, const QString& name, const QString& catalogue)
{
    // Each call copies the program afresh, removing the old copy first since QFile::copy does not
    // overwrite. A catalogue already in the folder is kept; otherwise an empty name makes an empty
    // catalogue, and a path is hard-linked, falling back to a copy when the link fails.
    const QString folder = dataFolder + QStringLiteral("/run-") + name;
    QDir().mkpath(folder);
    writeSettings(folder);
    const QString program = folder + QStringLiteral("/kleima");
    QFile::remove(program);
    if (!QFile::copy(kleimaProgram(), program))
        qFatal("cannot copy the program to %s", qPrintable(folder));
    const QString database = folder + QStringLiteral("/kilnmarksdb.mdb");
    if (!QFile::exists(database)) {
        if (catalogue.isEmpty())
            createEmptyCatalogue(database);
        else if (::link(QFile::encodeName(catalogue).constData(), QFile::encodeName(database).constData()) != 0 &&
                 !QFile::copy(catalogue, database))
            qFatal("cannot put the catalogue in %s", qPrintable(folder));
    }
    return folder;
}

// Removes what a killed run leaves beside the catalogue, so the next start is an ordinary one.
void cleanAfterKill(const QString& folder)
{
    // The lock file and SQLite's -wal and -shm companions of kilnmarksdb.mdb.
    for (const char* suffix : {".lock", "-wal", "-shm"})
        QFile::remove(folder + QStringLiteral("/kilnmarksdb.mdb") + QLatin1String(suffix));
}

// The first field of /proc/<pid>/schedstat: the main thread's time on the processor in
// nanoseconds. The result is -1 when the file cannot be read, which the caller takes as the
// process having ended.
qint64 threadCpuNanoseconds(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readAll().split(' ').value(0).toLongLong();
}

bool windowShown(qint64 pid)
{
    QProcess search;
    search.setStandardOutputFile(QProcess::nullDevice());
    // The main window by its caption: a dialog or an error box is not a started program.
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
                                             QStringLiteral("^Клейма$")});
    // xdotool exits with 0 when it finds a matching window, so a failed start, a crash or a
    // non-zero exit all count as not shown.
    return search.waitForFinished() && search.exitStatus() == QProcess::NormalExit && search.exitCode() == 0;
}

// Start-up as the user meets it: from starting the process until its main window is shown
// and the process has gone idle (the interface thread uses under 1 ms of processor in 300 ms).
double startUpMilliseconds(const QString& folder)
{
    cleanAfterKill(folder);
    QProcess process;
    process.setProgram(folder + QStringLiteral("/kleima"));
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start();
    if (!process.waitForStarted())
        qFatal("the program did not start");
    const qint64 pid = process.processId();
    struct Sample {
        qint64 at, cpu;
    };
    std::vector<Sample> samples;
    double result = -1;
    while (result < 0) {
        // Samples every 2 ms: nanoseconds elapsed since the start and the thread's processor time.
        QThread::usleep(2000);
        const qint64 cpu = threadCpuNanoseconds(pid);
        if (cpu < 0)
            qFatal("the program ended during start-up");
        samples.push_back({clock.nsecsElapsed(), cpu});
        // Idle: the last 300 ms added under 1 ms of processor time.
        const qint64 now = samples.back().at;
        // The oldest sample still within the last 300 ms; the newest sample always qualifies, so
        // one is found.
        auto window = std::find_if(samples.begin(), samples.end(), [&](const Sample& s) { return s.at >= now - 300000000; });
        // Not idle before 300 ms have passed, or while that window added over 1 ms of processor
        // time.
        if (now < 300000000 || cpu - window->cpu > 1000000)
            continue;
        if (!windowShown(pid))
            continue;
        // The end of start-up: the first moment the processor time was within 1 ms of where it rests.
        for (const Sample& s : samples)
            if (cpu - s.cpu <= 1000000) {
                // The result is the first sample whose processor time is already within 1 ms of
                // the current, e.g. if it reached 850 ms at 1.2 s and stayed there, the result is
                // about 1200 ms even though idleness was only seen at 1.5 s.
                result = double(s.at) / 1e6;
                break;
            }
        if (clock.elapsed() > 120000)
            qFatal("start-up did not settle within two minutes");
    }
    ::kill(pid_t(pid), SIGKILL);
    process.waitForFinished();
    cleanAfterKill(folder);
    return result;
}

void startUpRows(const QString& dataFolder, const std::vector<Catalogue>& catalogues)
{
    // One empty-catalogue program folder serves as the limit for every catalogue.
    const QString empty = programFolder(dataFolder, QStringLiteral("empty"), {});
    for (const Catalogue& catalogue : catalogues) {
        const QString full = programFolder(dataFolder, QString::number(catalogue.stamps), catalogue.path());
        startUpMilliseconds(full); // the first start reads the files into the page cache
        // The empty one gets the same warm start.
        startUpMilliseconds(empty);
        std::vector<double> f, l;
        // Full and empty starts alternate, g_runs each.
        for (int i = 0; i < g_runs; ++i) {
            f.push_back(startUpMilliseconds(full));
            l.push_back(startUpMilliseconds(empty));
        }
        Row row{QStringLiteral("start-up to the first painted main window, %1").arg(thousands(catalogue.stamps)),
                QStringLiteral("start-up on an empty catalogue"),
                catalogue.stamps >= 100000 ? QStringLiteral("≤ 1 s") : QStringLiteral("≤ 2x")};
        row.figureValue = median(f);
        row.limitValue = median(l);
        // Catalogues of 100000 stamps or more are held to 1000 ms outright; smaller ones to twice
        // the empty start-up.
        if (catalogue.stamps >= 100000)
            row.maxAbsolute = 1000;
        else
            row.maxRatio = 2.0;
        addRow(row);
        QFile::remove(full + QStringLiteral("/kilnmarksdb.mdb")); // the link only
    }
}

// Runs this same executable with --rss, so each reading comes from a fresh process; waits up to
// 300 s, and a timeout or non-zero exit stops the run. The helper's output is the VmRSS number in
// KiB.
double rssKiB(const QString& folder)
{
    cleanAfterKill(folder);
    QProcess helper;
    helper.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--rss"), folder});
    if (!helper.waitForFinished(300000) || helper.exitCode() != 0)
        qFatal("the memory helper failed: %s", helper.readAllStandardError().constData());
    cleanAfterKill(folder);
    return helper.readAllStandardOutput().trimmed().toDouble();
}

void memoryRow(const QString& dataFolder, const Catalogue& catalogue)
{
    const QString empty = programFolder(dataFolder, QStringLiteral("empty"), {});
    const QString full = programFolder(dataFolder, QString::number(catalogue.stamps), catalogue.path());
    std::vector<double> f, l;
    for (int i = 0; i < qMax(3, g_runs / 2); ++i) {
        f.push_back(rssKiB(full) / 1024.0);
        l.push_back(rssKiB(empty) / 1024.0);
    }
    Row row{QStringLiteral("memory (RSS) with the stamp list of %1 open").arg(thousands(catalogue.stamps)),
            QStringLiteral("the same process on an empty catalogue"), QStringLiteral("≤ +30 MB")};
    row.unit = QStringLiteral("MB");
    row.figureValue = median(f);
    row.limitValue = median(l);
    // A difference row: met when the full catalogue's RSS exceeds the empty one's by at most 30
    // MB.
    row.maxExtra = 30;
    addRow(row);
    // Removes the catalogue's link or copy from the program folder.
    QFile::remove(full + QStringLiteral("/kilnmarksdb.mdb"));
}

int rssHelper(const QString& folder)
{
    {
        // ShownProgram reads both lists to their last rows before VmRSS is read; it is destroyed
        // at the end of the block, before the helper returns.
        ShownProgram shown(folder);
        QFile status(QStringLiteral("/proc/self/status"));
        status.open(QIODevice::ReadOnly);
        // The VmRSS line's number, in kB as /proc reports it; nothing is printed if the line is
        // missing, which the parent reads as 0.
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                std::printf("%s\n", line.mid(6).trimmed().split(' ').value(0).constData());
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    KleimaApplication app(argc, argv);
    // The helper form is checked before the usage test, so a child started by rssKiB never reads a
    // data folder.
    if (argc == 3 && QByteArray(argv[1]) == "--rss")
        return rssHelper(QString::fromLocal8Bit(argv[2]));
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_limits <data folder> [runs]\n");
        return 2;
    }
    const QString dataFolder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    // A runs argument that is not a number reads as 0 and is raised to 1.
    if (argc > 2)
        g_runs = qMax(1, QString::fromLocal8Bit(argv[2]).toInt());
    if (argc > 3)
        g_only = QString::fromLocal8Bit(argv[3]);

    std::vector<Catalogue> catalogues;
    // Only catalogues present in <folder>/20000 and <folder>/100000 are used, in that order; each
    // gets the settings file, since ShownProgram starts the program in that folder.
    for (int stamps : {20000, 100000}) {
        const QString folder = dataFolder + QLatin1Char('/') + QString::number(stamps);
        if (QFile::exists(folder + QStringLiteral("/kilnmarksdb.mdb"))) {
            writeSettings(folder);
            catalogues.push_back({stamps, folder});
        }
    }
    if (catalogues.empty()) {
        std::fprintf(stderr, "bench_limits: no catalogue in %s/20000 or %s/100000\n", argv[1], argv[1]);
        return 2;
    }

    std::printf("| figure | limit | figure | limit | ratio | goal | verdict |\n|---|---|---|---|---|---|---|\n");
    std::fflush(stdout);

    // Other processes first, while this one holds no catalogue open.
    if (runs("startup"))
        startUpRows(dataFolder, catalogues);
    if (runs("memory"))
        memoryRow(dataFolder, catalogues.front());

    // Each catalogue gets its own in-process program; the filter, details and strip rows run only
    // on the 20000-stamp one.
    for (const Catalogue& catalogue : catalogues) {
        ShownProgram shown(catalogue.folder);
        sqlite3* db = shown.data().ADOConnection.handle();
        const FilterValues values = commonestFilters(db);
        if (runs("lists")) {
            stampListRows(shown, catalogue, values);
            factoryListRow(shown, catalogue);
        }
        if (catalogue.stamps == 20000) {
            if (runs("filter"))
                filterChangeRows(shown, catalogue, values);
            if (runs("details"))
                detailsPanelRow(shown);
            if (runs("strip"))
                stripRow(shown);
        }
    }
    // The export uses the first catalogue found: the 20000 one if present, else the 100000 one.
    if (runs("export"))
        exportRow(dataFolder, catalogues.front());

    // Met is the total less missed and pending rows; the exit status is 1 when any row missed.
    const auto missed = std::count_if(g_rows.begin(), g_rows.end(), [](const Row& r) { return verdict(r) == "MISSED"; });
    std::printf("\n%d of %d figures meet their goal; %d missed.\n", int(g_rows.size() - size_t(missed)) -
                    int(std::count_if(g_rows.begin(), g_rows.end(), [](const Row& r) { return r.pending; })),
                int(g_rows.size()), int(missed));
    return missed ? 1 : 0;
}
