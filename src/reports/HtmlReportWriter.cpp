#include "HtmlReportWriter.h"

#include "HtmlText.h"
#include "PhotoFileWriter.h"

#include <QDir>
#include <QFile>
#include <algorithm>

namespace {

const QByteArray kLineEnd = QByteArrayLiteral("\r\n");
// The page goes to its file in pieces of about this size.
constexpr qsizetype kPageChunk = 64 * 1024;

} // namespace

HtmlReportWriter::HtmlReportWriter(const QString& reportPath, const QString& secondLine)
    : m_reportPath(reportPath), m_secondLine(secondLine), m_photoFolder(photoFolderOf(reportPath)),
      m_photoPrefix(QFile::encodeName(m_photoFolder) + '/'), m_page(reportPath)
{
}

HtmlReportWriter::~HtmlReportWriter() = default;

QString HtmlReportWriter::photoFolderOf(const QString& reportPath)
{
    return reportPath.left(reportPath.lastIndexOf(QLatin1Char('/')) + 1) + QLatin1String("PHOTO");
}

void HtmlReportWriter::begin()
{
    // A folder that cannot be made (it exists, or its name is taken) is no
    // failure here: the first photo that cannot be written says what is wrong.
    QDir().mkdir(m_photoFolder);
    m_photos = std::make_unique<PhotoFileWriter>();

    // A second attempt gets past a file held for a moment by another program.
    for (int attempt = 0; attempt < 2 && !m_page.isOpen(); ++attempt)
        m_page.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (!m_page.isOpen())
        throw ReportError(
            QStringLiteral("Не удалось создать файл отчета «%1»: %2").arg(m_reportPath, m_page.errorString()));

    m_pending.reserve(kPageChunk + 4096);
    for (const QString& line :
         {QStringLiteral("<HTML>"), m_secondLine, QStringLiteral("<Body><table border=1>"), QStringLiteral("<tr>"),
          QStringLiteral("<td>Наименование клейма</td>"), QStringLiteral("<td>Владелец завода</td>"),
          QStringLiteral("<td>Фотография</td>"), QStringLiteral("</tr>")})
        m_pending += HtmlText::toWindows1251(line) + kLineEnd;
}

void HtmlReportWriter::addRow(const HtmlReportRow& row)
{
    static const QByteArray kLinkEnd = HtmlText::toWindows1251(QStringLiteral(" target=_blank>Фото</a></td>"));

    const QString owner = row.lastName + QLatin1Char(' ') + row.firstName + QLatin1Char(' ') + row.middleName;
    // Blanks and control characters alone make no owner; otherwise the joined text goes in untrimmed.
    const bool noOwner = std::all_of(owner.cbegin(), owner.cend(), [](QChar c) { return c.unicode() <= 32; });

    m_pending += "<tr>\r\n<td>";
    HtmlText::appendEscaped(m_pending, row.name);
    m_pending += "</td>\r\n<td>";
    if (noOwner)
        m_pending += "&nbsp";
    else
        HtmlText::appendEscaped(m_pending, owner);
    m_pending += "</td>\r\n<td><a href=\".\\PHOTO\\";
    HtmlText::appendEscaped(m_pending, row.idItem);
    m_pending += ".jpg\"";
    m_pending += kLinkEnd;
    m_pending += "\r\n</tr>\r\n";
    if (m_pending.size() >= kPageChunk)
        flushPage();

    if (!m_photos->write(m_photoPrefix + QFile::encodeName(row.idItem) + ".jpg", row.photo))
        throw ReportError(m_photos->failure());
}

void HtmlReportWriter::finish()
{
    // The page takes the report's name only once every photograph it links to is written.
    if (!m_photos->finish())
        throw ReportError(m_photos->failure());
    m_pending += QByteArrayLiteral("</table></Body>") + kLineEnd;
    flushPage();
    if (!m_page.commit())
        throw ReportError(
            QStringLiteral("Не удалось записать файл отчета «%1»: %2").arg(m_reportPath, m_page.errorString()));
}

void HtmlReportWriter::flushPage()
{
    // A failed write shows at commit(), which then keeps the earlier page.
    m_page.write(m_pending);
    m_pending.clear();
}
