#pragma once

#include "AppContext.h"
#include "FrameOperations.h"

#include <QString>

class HtmlReportWriter;

// The two HTML reports of the "Отчеты" menu: "Дубликаты" and "Моя коллекция".
// Both run ExportHtmlReport; only the values it is given tell them apart.
class HtmlReports {
public:
    // What the command runs, proposes, writes and says, "Дубликаты" then "Моя коллекция".
    struct Kind {
        QString query;
        QString proposedFileName;
        QString secondLine;
        QString noRowMessage;
        QString donePrefix; // the done message is this, the report path and " завершен"
    };
    static const Kind& dublReport();
    static const Kind& fullReport();

    explicit HtmlReports(AppContext& context) : m_context(context) {}

    void plugInto(FrameOperations& operations);

    void mnuExportDublClick();
    void mnuExportAllClick();

    // Asks where, then writes the page and its photographs for every row of
    // the query, in the query's order, with a progress window that can cancel.
    void ExportHtmlReport(const QString& query, const QString& proposedFileName, const QString& secondLine,
                          const QString& noRowMessage, const QString& donePrefix);

private:
    void run(const Kind& kind);
    // The rows of the open report query, in its order, under a progress
    // window; false when the user cancelled.
    bool writeRows(HtmlReportWriter& writer);

    AppContext& m_context;
};
