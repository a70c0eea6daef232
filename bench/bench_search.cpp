// The quick search on a large catalogue, as the tab runs it (the list's statement narrowed by
// the typed text, opened as a snapshot), against its limit: stepping the same translated
// statement through the raw SQLite C API.
#include "DemoCatalogue.h"
#include "DataModule.h"
#include "JetTranslator.h"
#include "TextCollation.h"
#include "catalogue/StampListSql.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int kStamps = 20000;
const QString kTyped = QStringLiteral("баж"); // a surname's start, as a user types it

TMyData& catalogue()
{
    return demoCatalogue(kStamps);
}

StampListSql::Statement searchStatement()
{
    StampListSql::Filters filters;
    filters.search = kTyped;
    return StampListSql([](const QString&, const QString&) { return 0; }).build(filters);
}

void BM_QuickSearchAsTheTabRunsIt(benchmark::State& state)
{
    TMyData& data = catalogue();
    const StampListSql::Statement statement = searchStatement();
    for (auto _ : state) {
        // Each run starts by closing the list and clearing its statement, so the lines below
        // replace the previous run's instead of being appended to them.
        Query& list = data.ADOKleima;
        list.close();
        list.clearSql();
        for (const QString& line : statement.lines)
            list.addSql(line);
        // The typed text is bound as the SEARCH parameter; dereferencing statement.search requires
        // build to have filled it once filters.search is set.
        data.SetParamString(list, QStringLiteral("SEARCH"), *statement.search);
        list.open();
        list.first();
        benchmark::DoNotOptimize(list.recordCount());
    }
    // Read after the loop, so it counts the rows of the last opened snapshot.
    state.counters["rows"] = data.ADOKleima.recordCount();
}
BENCHMARK(BM_QuickSearchAsTheTabRunsIt)->Unit(benchmark::kMillisecond);

void BM_QuickSearchRawStatement(benchmark::State& state)
{
    TMyData& data = catalogue();
    const StampListSql::Statement statement = searchStatement();
    // The lines are joined with CR LF and passed through translateJetSql, which gives the SQL
    // string handed to SQLite here, as UTF-8.
    const QByteArray sql = translateJetSql(statement.lines.join(QStringLiteral("\r\n"))).toUtf8();
    const QByteArray needle = kTyped.toUtf8();
    sqlite3* db = data.ADOConnection.handle();
    int rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
        // SQLITE_STATIC holds because needle outlives every statement, each finalized within its
        // run.
        sqlite3_bind_text(stmt, 1, needle.constData(), int(needle.size()), SQLITE_STATIC);
        rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // Every column of every row is read as text, so rows are fetched and not just counted.
            for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
            ++rows;
        }
        // Preparing and finalizing inside the loop puts the preparation cost in every run.
        sqlite3_finalize(stmt);
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_QuickSearchRawStatement)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The application object exists before any benchmark runs and lasts until main returns.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
