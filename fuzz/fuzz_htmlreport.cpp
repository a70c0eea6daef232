// The report writer fed with hostile catalogue texts: the page must stay well formed, whatever
// the names hold: its head, five lines per row, the last line, every line ending in CR LF, and
// no markup of the catalogue's own inside the cells.
#include "reports/HtmlReportWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_htmlreport";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir dir;

    // The input's text, any code points (lone surrogates included), cut into the row's four texts.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(data), qsizetype(size / 2));
    QStringList fields = text.split(QChar(0x1F));
    while (fields.size() < 4)
        fields << QString();

    const QString path = dir.filePath(QStringLiteral("report.html"));
    constexpr int kRows = 2;
    try {
        HtmlReportWriter writer(path, QStringLiteral("<p>Моя коллекция</p>"));
        writer.begin();
        for (int i = 1; i <= kRows; ++i)
            writer.addRow({QString::number(i), fields.at(0), fields.at(1), fields.at(2), fields.at(3), QByteArray("x")});
        writer.finish();
    } catch (const ReportError&) {
        __builtin_trap(); // a writable folder and hostile texts only: nothing may fail
    }
    QFile page(path);
    if (!page.open(QIODevice::ReadOnly))
        __builtin_trap();
    const QByteArray bytes = page.readAll();
    if (!bytes.endsWith("</table></Body>\r\n"))
        __builtin_trap();
    const QList<QByteArray> lines = bytes.left(bytes.size() - 2).split('\n');
    // Eight lines of head, five per row, the last line.
    if (lines.size() != 8 + 5 * kRows + 1)
        __builtin_trap();
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        if (!line.endsWith('\r') || line.chopped(1).contains('\r'))
            __builtin_trap();
    }
    for (int row = 0; row < kRows; ++row) {
        const qsizetype first = 8 + 5 * row;
        if (lines.at(first) != "<tr>\r" || lines.at(first + 4) != "</tr>\r")
            __builtin_trap();
        for (qsizetype cell = first + 1; cell <= first + 2; ++cell) {
            const QByteArray inner = lines.at(cell).mid(4, lines.at(cell).size() - 4 - 6);
            if (!lines.at(cell).startsWith("<td>") || !lines.at(cell).endsWith("</td>\r") || inner.contains('<') ||
                inner.contains('>'))
                __builtin_trap();
        }
    }
    return 0;
}
