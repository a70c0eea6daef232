#include "ProgramFolder.h"

#include "DbError.h"
#include "Schema.h"

#include <QDir>
#include <algorithm>
#include <QFileInfo>
#include <QStandardPaths>
#include <unistd.h>

namespace {

bool canWriteIn(const QString& folder)
{
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

bool sameFolder(const QString& a, const QString& b)
{
    return !a.isEmpty() && !b.isEmpty() && QFileInfo(a).canonicalFilePath() == QFileInfo(b).canonicalFilePath();
}

} // namespace

namespace ProgramFolder {

QString userDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Kleima");
}

QString choose(const QString& executableFolder, const QStringList& installedBinFolders)
{
    const QString besideItself = QDir::cleanPath(executableFolder);
    // A catalogue already beside the program is the user's choice, wherever that is.
    if (QFileInfo::exists(besideItself + QLatin1Char('/') + QLatin1String(kDatabaseFileName)))
        return besideItself;
    // Even root, who may write anywhere, keeps an installed copy's data out of its bin folder.
    const bool installed = std::any_of(installedBinFolders.begin(), installedBinFolders.end(),
                                       [&](const QString& bin) { return sameFolder(besideItself, bin); });
    if (!installed && canWriteIn(besideItself))
        return besideItself;

    const QString data = userDataFolder();
    if (!QDir().mkpath(data))
        throw DbError(QStringLiteral("Не удалось создать папку данных программы %1.").arg(data));
    const QString catalogue = data + QLatin1Char('/') + QLatin1String(kDatabaseFileName);
    if (!QFileInfo::exists(catalogue))
        createEmptyCatalogue(catalogue);
    return data;
}

} // namespace ProgramFolder
