#pragma once

#include <QString>

// The project's web site (a host name only) and contact address, shown by the
// links of the main window and the about box.
inline QString webSiteHost()
{
    return QStringLiteral("kleima-collection.ru");
}

inline QString contactMail()
{
    return QStringLiteral("info@kleima-collection.ru");
}
