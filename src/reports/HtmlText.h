#pragma once

#include <QByteArray>
#include <QString>

// Text as the report page carries it: Windows-1251 bytes, the code page the
// page has always been read in (it declares none).
namespace HtmlText {

// The text in Windows-1251. A character the code page cannot hold becomes a
// numeric character reference ("&#8364;" style), so nothing is lost or turned into '?'.
QByteArray toWindows1251(const QString& text);

// Text from the catalogue for a cell: '&', '<', '>' and '"' as entity references,
// so a name such as "<script>" or "A&B" shows as typed and cannot change the page.
QByteArray escaped(const QString& text);
void appendEscaped(QByteArray& out, const QString& text);

} // namespace HtmlText
