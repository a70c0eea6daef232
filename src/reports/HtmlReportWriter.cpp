#include "HtmlReportWriter.h"

#include "HtmlText.h"

#include <QDir>
#include <QFile>
#include <algorithm>

namespace {

const QByteArray kLineEnd = QByteArrayLiteral("\r\n");

} // namespace

HtmlReportWriter::HtmlReportWriter(const QString& reportPath, const QString& secondLine)
    : m_reportPath(reportPath), m_secondLine(secondLine), m_photoFolder(photoFolderOf(reportPath)),
      m_page(reportPath)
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

    // A second attempt gets past a file held for a moment by another program.
    for (int attempt = 0; attempt < 2 && !m_page.isOpen(); ++attempt)
        m_page.open(QIODevice::WriteOnly);
    if (!m_page.isOpen())
        throw ReportError(
            QStringLiteral("Не удалось создать файл отчета «%1»: %2").arg(m_reportPath, m_page.errorString()));

    QByteArray head;
    for (const QString& line :
         {QStringLiteral("<HTML>"), m_secondLine, QStringLiteral("<Body><table border=1>"), QStringLiteral("<tr>"),
          QStringLiteral("<td>Наименование клейма</td>"), QStringLiteral("<td>Владелец завода</td>"),
          QStringLiteral("<td>Фотография</td>"), QStringLiteral("</tr>")})
        head += HtmlText::toWindows1251(line) + kLineEnd;
    m_page.write(head);
}

void HtmlReportWriter::addRow(const HtmlReportRow& row)
{
    static const QByteArray kLinkEnd = HtmlText::toWindows1251(QStringLiteral(" target=_blank>Фото</a></td>"));

    const QString owner = row.lastName + QLatin1Char(' ') + row.firstName + QLatin1Char(' ') + row.middleName;
    // Blanks and control characters alone make no owner; otherwise the joined text goes in untrimmed.
    const bool noOwner = std::all_of(owner.cbegin(), owner.cend(), [](QChar c) { return c.unicode() <= 32; });

    QByteArray lines;
    lines += QByteArrayLiteral("<tr>") + kLineEnd;
    lines += QByteArrayLiteral("<td>") + HtmlText::escaped(row.name) + QByteArrayLiteral("</td>") + kLineEnd;
    lines += QByteArrayLiteral("<td>") + (noOwner ? QByteArrayLiteral("&nbsp") : HtmlText::escaped(owner)) +
             QByteArrayLiteral("</td>") + kLineEnd;
    lines += QByteArrayLiteral("<td><a href=\".\\PHOTO\\") + HtmlText::escaped(row.idItem) +
             QByteArrayLiteral(".jpg\"") + kLinkEnd + kLineEnd;
    lines += QByteArrayLiteral("</tr>") + kLineEnd;
    m_page.write(lines);

    writePhoto(m_photoFolder + QLatin1Char('/') + row.idItem + QLatin1String(".jpg"), row.photo);
}

void HtmlReportWriter::finish()
{
    m_page.write(QByteArrayLiteral("</table></Body>") + kLineEnd);
    if (!m_page.commit())
        throw ReportError(
            QStringLiteral("Не удалось записать файл отчета «%1»: %2").arg(m_reportPath, m_page.errorString()));
}

void HtmlReportWriter::writePhoto(const QString& fileName, const QByteArray& bytes)
{
    // Unbuffered: the bytes go straight to the file and a full disk shows at the write itself.
    QFile file(fileName);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) &&
                   file.write(bytes) == bytes.size();
    QString reason = file.errorString();
    if (file.isOpen()) {
        file.close();
        if (written && file.error() != QFileDevice::NoError) {
            written = false;
            reason = file.errorString();
        }
    }
    if (!written)
        throw ReportError(
            QStringLiteral("Не удалось записать фотографию в файл «%1»: %2. Экспорт остановлен.").arg(fileName, reason));
}
