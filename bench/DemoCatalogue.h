#pragma once

#include "DataModule.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The benchmark programs' catalogue: made once per run by the demo tool, in a temporary folder
// that goes with the process.
inline QString demoCataloguePath(int stamps)
{
    static QTemporaryDir dir;
    static const QString path = [stamps] {
        const QString file = dir.filePath(QStringLiteral("kilnmarksdb.mdb"));
        const int rc = QProcess::execute(QStringLiteral(KLEIMA_DEMO_TOOL), {file, QString::number(stamps)});
        if (rc != 0)
            qFatal("the demo tool failed (%d)", rc);
        return file;
    }();
    return path;
}

// The same catalogue, open.
inline TMyData& demoCatalogue(int stamps)
{
    static TMyData data;
    if (!data.ADOConnection.isOpen()) {
        data.ADOConnection.setDefaultDatabase(demoCataloguePath(stamps));
        data.ADOConnection.open();
    }
    return data;
}
