#pragma once

#include <QString>

class WindowSystem;
class TfrmMainRus;
class TMyData;
class TfrmAbout;
class TfrmLargePhoto;
class TfrmLogin;
class TfrmNewValue;

// The program's single instances, reachable by their names from every window
// (a null pointer until start-up has created it), plus the two things start-up
// is given from outside: the window system and the program's folder.
struct AppContext {
    AppContext(WindowSystem& ws, const QString& folder) : windowSystem(ws), programFolder(folder) {}

    WindowSystem& windowSystem;
    QString programFolder; // no trailing separator

    TfrmMainRus* frmMainRus = nullptr;
    TMyData* MyData = nullptr;
    TfrmAbout* frmAbout = nullptr;
    TfrmLargePhoto* frmLargePhoto = nullptr;
    TfrmLogin* frmLogin = nullptr;
    TfrmNewValue* frmNewValue = nullptr;

    // A file beside the program.
    QString programFile(const QString& name) const { return programFolder + QLatin1Char('/') + name; }
};
