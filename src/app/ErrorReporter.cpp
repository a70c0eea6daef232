/*
 * Shows each failure's message through a window system kept in a file-level pointer, or in the log
 * before one is set; reportCurrentException sorts the exception being handled by type, and the
 * application's notify catches what escapes an event handler.
 */
#include "ErrorReporter.h"

#include "DbError.h"
#include "WindowSystem.h"

#include <QDebug>

namespace {
WindowSystem* g_windowSystem = nullptr;
}

void ErrorReporter::setWindowSystem(WindowSystem* windowSystem)
{
    g_windowSystem = windowSystem;
}

WindowSystem* ErrorReporter::windowSystem()
{
    return g_windowSystem;
}

QString ErrorReporter::messageOf(const std::exception& failure)
{
    if (const auto* dbError = dynamic_cast<const DbError*>(&failure))
        return dbError->message();
    return QString::fromUtf8(failure.what());
}

void ErrorReporter::report(const std::exception& failure)
{
    const QString message = messageOf(failure);
    if (g_windowSystem)
        g_windowSystem->error(message);
    else
        qCritical().noquote() << kApplicationTitle << message; // before start-up has set the window system
}

void ErrorReporter::reportCurrentException()
{
    try {
        // Rethrows the exception in flight; outside a catch block there is none, and
        // std::terminate is called.
        throw;
    } catch (const std::exception& failure) {
        report(failure);
    } catch (...) {
        report(std::runtime_error("Unknown error"));
    }
}

KleimaApplication::KleimaApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool KleimaApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ErrorReporter::reportCurrentException();
    }
    // Reached only once a failure has been reported, so the event counts as unhandled.
    return false;
}
