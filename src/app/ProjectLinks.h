#pragma once

#include <QString>

// The project's web site (a host name only) and contact address, shown by the
// links of the main window and the about box.
inline QString webSiteHost()
{
    return QStringLiteral("kleima-collection.ru");
}

// Both addresses of the site, as the about box shows them.
inline QString webSiteHosts()
{
    return webSiteHost() + QStringLiteral(", www.") + webSiteHost();
}

inline QString contactMail()
{
    return QStringLiteral("info@kleima-collection.ru");
}
