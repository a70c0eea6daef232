#pragma once

#include <QString>
#include <QStringList>

// Where the program keeps its catalogue and settings. A copy started from a folder it can
// write in (the build folder, a portable copy on a stick) keeps them beside itself. An installed
// copy cannot write beside its executable, so it keeps them in the user's data folder
// (~/.local/share/Kleima by the XDG rules) and creates an empty catalogue there the first time.
namespace ProgramFolder {

// installedBinFolders: the folders an installed copy runs from.
// Throws DbError when the user's data folder or its first catalogue cannot be made.
QString choose(const QString& executableFolder, const QStringList& installedBinFolders);

// The user's data folder for the program.
QString userDataFolder();

} // namespace ProgramFolder
