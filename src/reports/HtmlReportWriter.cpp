#include "HtmlReportWriter.h"

#include "HtmlText.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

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

    writePhoto(m_photoPrefix + QFile::encodeName(row.idItem) + ".jpg", row.photo);
}

void HtmlReportWriter::finish()
{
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

void HtmlReportWriter::writePhoto(const QByteArray& name, const QByteArray& bytes)
{
    // Plain system calls: tens of thousands of small files, each written whole
    // at once, so a full disk shows at the write itself.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    int error = fd < 0 ? errno : 0;
    for (qsizetype done = 0; error == 0 && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno != EINTR)
            error = errno;
    }
    if (fd >= 0 && ::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error != 0)
        throw ReportError(QStringLiteral("Не удалось записать фотографию в файл «%1»: %2. Экспорт остановлен.")
                              .arg(QFile::decodeName(name), qt_error_string(error)));
}
