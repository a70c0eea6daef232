// Speed of the lists on a large catalogue: the stamp list with and without
// filters, the factory list, and reading one photograph on demand.
#include "DemoCatalogue.h"
#include "DataModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <benchmark/benchmark.h>

namespace {

// Passed to demoCatalogue on every call, but only the first call builds the catalogue, since its
// path is kept in a function-local static; a different count in a later call would reuse the same
// file.
constexpr int kStamps = 20000;

// The caller's text is appended after the where keyword as it stands, so it must be a whole
// condition: " 0=0 " keeps every collection record, each left-joined to its stamp and that stamp's
// factory.
QString stampListSql(const QString& where)
{
    return QStringLiteral(
               "SELECT Kleima.lnkZavod,Kleima.idKleimo,Kleima.tCode,Kleima.tText,Kleima.tPhoto,\r\n"
               "ItemsCol.lnkKleimo,ItemsCol.tDubl,ItemsCol.tSource,ItemsCol.tOwner,ItemsCol.tInCol,"
               "ItemsCol.mComment,ItemsCol.idItem, \r\n"
               "Zavod.lnkStrana,Zavod.lnkGubernia,Zavod.lnkGorod,Zavod.tAddress,Zavod.tLName,Zavod.tFName,"
               "Zavod.tMName,Zavod.idZavod \r\n"
               "FROM (ItemsCol left join Kleima on Kleima.idKleimo=ItemsCol.lnkKleimo) \r\n"
               "left join Zavod on Kleima.lnkZavod=Zavod.idZavod \r\n"
               " where \r\n") +
           where;
}

// One catalogue of kStamps stamps for the whole run, made by the demo tool.
TMyData& catalogue()
{
    return demoCatalogue(kStamps);
}

// Each iteration times a full reopen: the old result is closed, the text is set again, LNAME is
// bound only when a surname is given, and the list is opened and moved to its first row. The rows
// counter afterwards shows the size of the last result.
void openList(benchmark::State& state, const QString& where, const QString& surname)
{
    TMyData& data = catalogue();
    for (auto _ : state) {
        data.ADOKleima.close();
        data.ADOKleima.setSql(stampListSql(where));
        if (!surname.isEmpty())
            data.SetParamString(data.ADOKleima, QStringLiteral("LNAME"), surname);
        data.ADOKleima.open();
        data.ADOKleima.first();
        // Keeps the row count as an observed result of each iteration.
        benchmark::DoNotOptimize(data.ADOKleima.recordCount());
    }
    state.counters["rows"] = data.ADOKleima.recordCount();
}

void BM_StampListAll(benchmark::State& state)
{
    openList(state, QStringLiteral(" 0=0 \r\n"), {});
}

void BM_StampListOneProvince(benchmark::State& state)
{
    // A fixed province id; the rows counter shows how many records it matches in the demo
    // catalogue.
    openList(state, QStringLiteral(" lnkGubernia=2\r\n"), {});
}

void BM_StampListOwner(benchmark::State& state)
{
    TMyData& data = catalogue();
    data.ADOQuery.close();
    // The first surname in ascending order is read once, outside the timed loop, and used as the
    // owner filter.
    data.ADOQuery.setSql(QStringLiteral("select tLName from Zavod order by tLName asc"));
    data.ADOQuery.open();
    const QString surname = data.GetFieldText(data.ADOQuery, QStringLiteral("tLName"));
    data.ADOQuery.close();
    openList(state, QStringLiteral(" tLName= :LNAME \r\n"), surname);
}

void BM_FactoryList(benchmark::State& state)
{
    TMyData& data = catalogue();
    for (auto _ : state) {
        data.ADOZavod.close();
        data.ADOZavod.setSql(QStringLiteral(
            "select Zavod.lnkStrana,Zavod.lnkGubernia,Zavod.lnkGorod,Zavod.tAddress,Zavod.tLName,Zavod.tFName,"
            "Zavod.tMName,Zavod.idZavod,Zavod.mComment,(tLName+' '+tFName+' '+tMName)as tOwner, \r\n"
            "sprStrana.tStrana,sprGorod.tGorod,sprGubernia.tGubernia \r\n"
            "From ((Zavod left join sprStrana on Zavod.lnkStrana=sprStrana.idStrana) \r\n"
            "     left join sprGubernia on Zavod.lnkGubernia=sprGubernia.idGubernia) \r\n"
            "     left join sprGorod on Zavod.lnkGorod=sprGorod.idGorod order by sprStrana.tStrana asc\r\n"));
        data.ADOZavod.open();
        benchmark::DoNotOptimize(data.ADOZavod.recordCount());
    }
    state.counters["rows"] = data.ADOZavod.recordCount();
}

void BM_PhotoOnDemand(benchmark::State& state)
{
    TMyData& data = catalogue();
    data.ADOKleima.close();
    data.ADOKleima.setSql(stampListSql(QStringLiteral(" 0=0 \r\n")));
    data.ADOKleima.open();
    int row = 0;
    for (auto _ : state) {
        data.ADOKleima.setCurrentRow(row);
        // Steps by 997 rows and wraps, so successive reads are spread over the list: with 20000
        // rows the reads go 0, 997, 1994, and after 19940 wrap to 937.
        row = (row + 997) % data.ADOKleima.recordCount();
        // Each iteration reads the current row's photograph bytes afresh; only their size is kept.
        benchmark::DoNotOptimize(data.GetBlobStream(data.ADOKleima, QStringLiteral("tPhoto")).size());
    }
}

} // namespace

BENCHMARK(BM_StampListAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StampListOneProvince)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StampListOwner)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FactoryList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhotoOnDemand)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
