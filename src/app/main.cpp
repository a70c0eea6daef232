#include "ErrorReporter.h"
#include "Program.h"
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
    return runProgram(app, windowSystem, QCoreApplication::applicationDirPath());
}
