#pragma once

#include <QApplication>
#include <concepts>
#include <exception>
#include <functional>
#include <utility>

class WindowSystem;

// The one place where a failure inside an event handler is shown: the error
// box titled "Kleima" with the failure's message. The handler ends, the
// program goes on.
class ErrorReporter {
public:
    static void setWindowSystem(WindowSystem* windowSystem);
    static WindowSystem* windowSystem();

    static void report(const std::exception& failure);
    // Call only inside a catch block: reports whatever was thrown.
    static void reportCurrentException();
    // The text shown for a failure: DbError's message or what() read as UTF-8.
    static QString messageOf(const std::exception& failure);
};

// The application object: also catches what a handler let escape into the
// event loop, as the last line of defence behind guarded().
class KleimaApplication : public QApplication {
    Q_OBJECT
public:
    KleimaApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Wraps an event handler so that a failure inside it is reported and ends only
// that handler. Takes as many of the signal's arguments as the handler accepts:
//   connect(button, &QPushButton::clicked, this, guarded([this] { ... }));
template <typename Handler> class GuardedHandler {
public:
    explicit GuardedHandler(Handler handler) : m_handler(std::move(handler)) {}

    template <typename... Args>
    requires std::invocable<Handler&, Args...>
    void operator()(Args&&... args)
    {
        try {
            std::invoke(m_handler, std::forward<Args>(args)...);
        } catch (...) {
            ErrorReporter::reportCurrentException();
        }
    }

    template <typename... Args>
    requires std::invocable<const Handler&, Args...>
    void operator()(Args&&... args) const
    {
        try {
            std::invoke(m_handler, std::forward<Args>(args)...);
        } catch (...) {
            ErrorReporter::reportCurrentException();
        }
    }

private:
    Handler m_handler;
};

template <typename Handler> GuardedHandler<std::decay_t<Handler>> guarded(Handler&& handler)
{
    return GuardedHandler<std::decay_t<Handler>>(std::forward<Handler>(handler));
}
