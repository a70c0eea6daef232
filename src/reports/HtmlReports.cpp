#include "HtmlReports.h"

#include "DataModule.h"
#include "HtmlReportWriter.h"
#include "WindowSystem.h"

namespace {

// ADOQuery is closed however the export ends.
struct CloseOnExit {
    Query& query;
    ~CloseOnExit() { query.close(); }
};

} // namespace

const HtmlReports::Kind& HtmlReports::dublReport()
{
    static const Kind kind{QStringLiteral("select ItemsCol.idItem,Zavod.tLName,Zavod.tFName,Zavod.tMName,Kleima.tPhoto,"
                                          "Kleima.tText FROM (ItemsCol left join Kleima on "
                                          "ItemsCol.lnkKleimo=Kleima.idKleimo) left join Zavod on "
                                          "kleima.lnkZavod=Zavod.idZavod where ItemsCol.tDubl=true"),
                           QStringLiteral("bricksDubl.html"), QStringLiteral("<HEAD>Клейма с дублями</HEAD>"),
                           QStringLiteral("Дублей нет!"), QStringLiteral("Экспорт дублей в ")};
    return kind;
}

const HtmlReports::Kind& HtmlReports::fullReport()
{
    static const Kind kind{QStringLiteral("select ItemsCol.idItem,Zavod.tLName,Zavod.tFName,Zavod.tMName,Kleima.tPhoto,"
                                          "Kleima.tText FROM (ItemsCol left join Kleima on "
                                          "ItemsCol.lnkKleimo=Kleima.idKleimo) left join Zavod on "
                                          "kleima.lnkZavod=Zavod.idZavod"),
                           QStringLiteral("bricksFull.html"), QStringLiteral("<HEAD>Все клейма</HEAD>"),
                           QStringLiteral("Записей нет!"), QStringLiteral("Экспорт коллекции в ")};
    return kind;
}

void HtmlReports::plugInto(FrameOperations& operations)
{
    operations.mnuExportDublClick = [this] { mnuExportDublClick(); };
    operations.mnuExportAllClick = [this] { mnuExportAllClick(); };
}

void HtmlReports::mnuExportDublClick()
{
    run(dublReport());
}

void HtmlReports::mnuExportAllClick()
{
    run(fullReport());
}

void HtmlReports::run(const Kind& kind)
{
    ExportHtmlReport(kind.query, kind.proposedFileName, kind.secondLine, kind.noRowMessage, kind.donePrefix);
}

void HtmlReports::ExportHtmlReport(const QString& query, const QString& proposedFileName, const QString& secondLine,
                                   const QString& noRowMessage, const QString& donePrefix)
{
    TMyData& data = *m_context.MyData;
    WindowSystem& windows = m_context.windowSystem;
    Query& rows = data.ADOQuery;
    rows.close();
    rows.setSql(query);
    rows.open();
    const CloseOnExit closeRows{rows};
    if (rows.recordCount() == 0) {
        windows.information(noRowMessage);
        return;
    }

    const QString path = windows.saveFile({QStringLiteral("Выберите каталог экспорта отчета"), proposedFileName});
    if (path.isEmpty())
        return;

    HtmlReportWriter writer(path, secondLine);
    writer.begin();
    // A cancel leaves the earlier page as it was: the writer discards this one.
    if (!writeRows(writer))
        return;
    writer.finish();
    rows.close();
    windows.information(donePrefix + path + QStringLiteral(" завершен"));
}

bool HtmlReports::writeRows(HtmlReportWriter& writer)
{
    TMyData& data = *m_context.MyData;
    Query& rows = data.ADOQuery;
    // One read transaction for the whole export: the photographs all come from
    // one state of the catalogue, and the engine starts one read instead of one
    // for every photograph; the file is read through a map.
    const MappedReading mapped(data.ADOConnection);
    Transaction reading(data.ADOConnection);
    const std::unique_ptr<ProgressWindow> progress = m_context.windowSystem.showProgress(
        {QStringLiteral("Экспорт отчета"), QStringLiteral("Записано %1 из %2"), rows.recordCount()});
    int done = 0;
    bool going = progress->step(done);
    for (rows.first(); going && !rows.eof(); rows.next()) {
        HtmlReportRow row;
        row.idItem = data.GetFieldText(rows, QStringLiteral("idItem"));
        row.name = data.GetFieldText(rows, QStringLiteral("tText"));
        row.lastName = data.GetFieldText(rows, QStringLiteral("tLName"));
        row.firstName = data.GetFieldText(rows, QStringLiteral("tFName"));
        row.middleName = data.GetFieldText(rows, QStringLiteral("tMName"));
        // Read now, from the catalogue, and let go once its file is written: a few photographs in memory at a time.
        row.photo = data.GetBlobStream(rows, QStringLiteral("tPhoto"));
        writer.addRow(row);
        going = progress->step(++done);
    }
    // Only read through: ending it here, cancelled or not, undoes nothing.
    reading.commit();
    return going;
}
