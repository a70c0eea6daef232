// The automatic backup on a large catalogue: how long the user waits for it (the change that
// starts it goes on at once), the whole copy made on its own thread, and a plain copy of the
// same file on the same disk, its limit.
#include "DemoCatalogue.h"
#include "CatalogueBackup.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

constexpr int kStamps = 20000;

QString cataloguePath()
{
    return demoCataloguePath(kStamps);
}

void removeBackups(const QString& path)
{
    QFile::remove(CatalogueBackup::backupPath(path));
    QFile::remove(CatalogueBackup::previousBackupPath(path));
}

void BM_BackupUserWait(benchmark::State& state)
{
    const QString path = cataloguePath();
    for (auto _ : state) {
        state.PauseTiming();
        removeBackups(path);
        CatalogueBackup backup(path);
        state.ResumeTiming();
        backup.startIfDue(); // what the first change of a run waits for
        state.PauseTiming();
        backup.waitForFinished();
        state.ResumeTiming();
    }
    state.counters["MB"] = double(QFile(path).size()) / (1024 * 1024);
}
BENCHMARK(BM_BackupUserWait)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BackupWhole(benchmark::State& state)
{
    const QString path = cataloguePath();
    for (auto _ : state) {
        state.PauseTiming();
        removeBackups(path);
        state.ResumeTiming();
        CatalogueBackup backup(path);
        backup.startIfDue();
        backup.waitForFinished();
    }
}
BENCHMARK(BM_BackupWhole)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainCopy(benchmark::State& state)
{
    const QString path = cataloguePath();
    const QString copy = path + QStringLiteral(".copy");
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(copy);
        state.ResumeTiming();
        if (!QFile::copy(path, copy))
            state.SkipWithError("copy failed");
        // The backup's file is synced by the engine; the limit is too.
        QFile synced(copy);
        if (synced.open(QIODevice::ReadWrite))
            ::fsync(synced.handle());
    }
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
