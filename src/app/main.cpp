#include "ErrorReporter.h"
#include "Program.h"
#include "ProgramFolder.h"
#include "QtWindowSystem.h"

#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char** argv)
{
    KleimaApplication app(argc, argv);
    // The interface is Russian: Qt's own buttons and dialogs too ("Да", "Нет", "Отмена").
    QTranslator qtTranslations;
    if (qtTranslations.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTranslations);
    QtWindowSystem windowSystem;
    QString folder;
    try {
        // The build's own install folder and the package's.
        folder = ProgramFolder::choose(QCoreApplication::applicationDirPath(),
                                       {QStringLiteral(KLEIMA_INSTALL_BINDIR), QStringLiteral("/usr/bin")});
    } catch (const std::exception& failure) {
        windowSystem.error(ErrorReporter::messageOf(failure));
        return 1;
    }
    return runProgram(app, windowSystem, folder);
}
