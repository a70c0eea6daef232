#include "ErrorReporter.h"
#include "Program.h"
#include "QtWindowSystem.h"

int main(int argc, char** argv)
{
    KleimaApplication app(argc, argv);
    QtWindowSystem windowSystem;
    return runProgram(app, windowSystem, QCoreApplication::applicationDirPath());
}
