#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <memory>
#include <stdexcept>

class PhotoFileWriter;

// A report that cannot be written as asked: the message names the file and the reason.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// One collection record as its row of the page shows it.
struct HtmlReportRow {
    QString idItem; // decimal digits; also names the photo file
    QString name;   // the stamp's inscription
    QString lastName;
    QString firstName;
    QString middleName;
    QByteArray photo; // the stored bytes, whatever their format; empty for none
};

// Writes the page of a collection report and, beside it, one photo file per
// row, one row at a time: only the row being written and the few photographs
// waiting for their files are ever held in memory.
// The page is written under a temporary name in its folder and takes the
// report's name only when finished, so a failure or a cancel never leaves a
// truncated page over an earlier one.
class HtmlReportWriter {
public:
    HtmlReportWriter(const QString& reportPath, const QString& secondLine);
    ~HtmlReportWriter(); // an unfinished page is discarded
    HtmlReportWriter(const HtmlReportWriter&) = delete;
    HtmlReportWriter& operator=(const HtmlReportWriter&) = delete;

    // The folder the page's links point into: the page's folder and "PHOTO",
    // spelt as the links spell it so they resolve on a case-sensitive file system.
    static QString photoFolderOf(const QString& reportPath);

    // Makes the photo folder (one that exists already is used as it is) and
    // starts the page with its head. Throws ReportError when the page cannot be created.
    void begin();
    // The row's five lines and its photo file, replacing an earlier one; the file is
    // written on another thread while the next rows are read. Throws ReportError naming
    // the photo file when this one or an earlier one could not be written.
    void addRow(const HtmlReportRow& row);
    // Waits for the photo files, then the last line; the page then replaces whatever the
    // report path held. Throws ReportError naming a photo file that could not be written.
    void finish();

private:
    void flushPage();

    QString m_reportPath;
    QString m_secondLine;
    QString m_photoFolder;
    QByteArray m_photoPrefix; // the folder as the file system spells it, with its separator
    QSaveFile m_page;
    QByteArray m_pending; // page lines not yet handed to the file
    std::unique_ptr<PhotoFileWriter> m_photos;
};
