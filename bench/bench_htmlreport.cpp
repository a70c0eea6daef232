// Speed of the HTML collection report on a large catalogue, against a plain
// copy of the same photograph bytes to the same disk. The export runs as the
// menu runs it, with the real progress window (offscreen); only the save
// dialog and the done message are answered here. The goal: the export takes
// at most 1.3 times as long as the copy, and memory stays flat while it runs.
#include "DemoCatalogue.h"
#include "DataModule.h"
#include "QtWindowSystem.h"
#include "reports/HtmlReports.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kStamps = 20000;

// Memory of this process now, in bytes: "RssAnon" is what it holds itself,
// "VmRSS" adds the file pages it maps (the catalogue while a report reads it).
qint64 memoryBytes(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

qint64 residentBytes()
{
    return memoryBytes("RssAnon");
}

struct Bench {
    QTemporaryDir dir;
    TMyData data;
    QString photos; // the stored photographs as files, one per collection record
    qint64 photoBytes = 0;
    int records = 0;
};

// The catalogue (made by the demo tool) and the same photographs as plain files.
Bench& bench()
{
    static Bench b;
    static bool ready = false;
    if (ready)
        return b;
    b.data.ADOConnection.setDefaultDatabase(demoCataloguePath(kStamps));
    b.data.ADOConnection.open();

    b.photos = b.dir.filePath(QStringLiteral("source"));
    QDir().mkpath(b.photos);
    Query& rows = b.data.ADOQuery;
    rows.close();
    rows.setSql(HtmlReports::fullReport().query);
    rows.open();
    for (rows.first(); !rows.eof(); rows.next()) {
        QFile file(b.photos + QLatin1Char('/') + b.data.GetFieldText(rows, QStringLiteral("idItem")) +
                   QLatin1String(".jpg"));
        const QByteArray bytes = b.data.GetBlobStream(rows, QStringLiteral("tPhoto"));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the source photographs");
        b.photoBytes += bytes.size();
        ++b.records;
    }
    rows.close();
    ::sync();
    ready = true;
    return b;
}

// A fresh, empty output folder on the same disk, with the data of the run
// before it already on the disk.
QString freshOutput()
{
    const QString out = bench().dir.filePath(QStringLiteral("out"));
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    ::sync();
    return out;
}

// Wall-clock and processor time of one run.
struct Timing {
    double wall = 0;
    double cpu = 0;
};

double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

template <typename Work> Timing timed(Work work)
{
    const double cpu = processorSeconds();
    QElapsedTimer timer;
    timer.start();
    work();
    return Timing{double(timer.nsecsElapsed()) / 1e9, processorSeconds() - cpu};
}

// The least a copy does: each photo file read whole and written to a new file
// in a new folder, with plain system calls.
bool copyFile(const QByteArray& from, const QByteArray& to, QByteArray& buffer)
{
    const int in = ::open(from.constData(), O_RDONLY);
    if (in < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(in, &info) == 0;
    buffer.resize(qsizetype(info.st_size));
    ok = ok && ::read(in, buffer.data(), size_t(buffer.size())) == ssize_t(buffer.size());
    ::close(in);
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0)
        return false;
    ok = ok && ::write(out, buffer.constData(), size_t(buffer.size())) == ssize_t(buffer.size());
    return ::close(out) == 0 && ok;
}

// What a plain copy does: every photograph's file into a new folder.
void copyPhotos(const QList<QByteArray>& names, const QByteArray& source, const QString& out)
{
    QDir().mkdir(out);
    const QByteArray target = QFile::encodeName(out) + '/';
    QByteArray buffer;
    for (const QByteArray& name : names)
        if (!copyFile(source + name, target + name, buffer))
            qFatal("copy failed");
}

// The save dialog answers the prepared path, the done message is taken as
// read; the progress window is the real one, watched for the memory in use.
class BenchWindows : public QtWindowSystem {
public:
    QString path;
    qint64 startBytes = 0;
    qint64 peakBytes = 0;
    int stepsShown = 0;

    QString saveFile(const SaveOptions&) override { return path; }
    void information(const QString&) override {}
    void error(const QString& text) override { qFatal("export failed: %s", qPrintable(text)); }
    std::unique_ptr<ProgressWindow> showProgress(const ProgressOptions& options) override
    {
        return std::make_unique<Watched>(*this, QtWindowSystem::showProgress(options));
    }

private:
    class Watched : public ProgressWindow {
    public:
        Watched(BenchWindows& owner, std::unique_ptr<ProgressWindow> inner) : m_owner(owner), m_inner(std::move(inner))
        {
        }
        bool step(int done) override
        {
            if (done % 500 == 0)
                m_owner.peakBytes = qMax(m_owner.peakBytes, residentBytes());
            ++m_owner.stepsShown;
            return m_inner->step(done);
        }

    private:
        BenchWindows& m_owner;
        std::unique_ptr<ProgressWindow> m_inner;
    };
};

// The export and the plain copy take turns, so that a change in the load of
// the machine weighs on both alike; the best run of each is compared.
void BM_ExportAgainstPlainCopy(benchmark::State& state)
{
    Bench& b = bench();
    QList<QByteArray> names;
    for (const QString& name : QDir(b.photos).entryList(QDir::Files))
        names << QFile::encodeName(name);
    const QByteArray source = QFile::encodeName(b.photos) + '/';

    BenchWindows windows;
    windows.setProgressDelay(0);
    AppContext context(windows, QFileInfo(demoCataloguePath(kStamps)).path());
    context.MyData = &b.data;
    HtmlReports reports(context);

    Timing bestCopy{1e9, 1e9};
    Timing bestExport{1e9, 1e9};
    qint64 growth = 0;
    qint64 mappedAfter = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString copyOut = freshOutput() + QStringLiteral("/PHOTO");
        const Timing copy = timed([&] { copyPhotos(names, source, copyOut); });
        windows.path = freshOutput() + QStringLiteral("/bricksFull.html");
        windows.startBytes = windows.peakBytes = residentBytes();
        const qint64 rssBefore = memoryBytes("VmRSS");
        state.ResumeTiming();
        const Timing exported = timed([&] { reports.mnuExportAllClick(); });
        bestCopy = {qMin(bestCopy.wall, copy.wall), qMin(bestCopy.cpu, copy.cpu)};
        bestExport = {qMin(bestExport.wall, exported.wall), qMin(bestExport.cpu, exported.cpu)};
        growth = qMax(growth, windows.peakBytes - windows.startBytes);
        mappedAfter = qMax(mappedAfter, memoryBytes("VmRSS") - rssBefore);
        std::printf("  run: export %.3f s (cpu %.3f s), plain copy %.3f s (cpu %.3f s)\n", exported.wall,
                    exported.cpu, copy.wall, copy.cpu);
    }
    state.counters["records"] = double(b.records);
    state.counters["photo_MB"] = double(b.photoBytes) / 1e6;
    state.counters["anon_growth_MB"] = double(growth) / 1e6;
    state.counters["rss_kept_after_MB"] = double(mappedAfter) / 1e6;
    state.counters["copy_ms"] = bestCopy.wall * 1e3;
    state.counters["export_ms"] = bestExport.wall * 1e3;
    state.counters["ratio"] = bestExport.wall / bestCopy.wall;
    state.counters["cpu_ratio"] = bestExport.cpu / bestCopy.cpu;
}

} // namespace

BENCHMARK(BM_ExportAgainstPlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
