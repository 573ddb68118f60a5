#pragma once

#include "platform/events/EventDispatcher.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

class QSocketNotifier;

namespace platform {

class UncaughtErrorEvent;

// The running application as the phone's runtime shows it: the lifecycle events and the way out.
//
// Events raised on it (plain platform::Event unless said):
//   "activate"    the application came to the front (also once at launch)
//   "deactivate"  it went to the back
//   "suspend"     the runtime is about to suspend it (the screen went off, or the window
//                 system reports a suspension)
//   "invoke"      InvokeEvent: launched with the command line (then whatever opens it again)
//   "exiting"     the application is ending; the handlers run before the event loop stops
//
// On the desktop, closing the window, SIGTERM and SIGINT are the user's exit: they run the same
// exit handling as exit(), with exit code 0 for a close and 128 + the signal for a signal. The
// signals arrive through a self-pipe, so nothing runs inside the signal handler.
//
// Uncaught errors: every dispatch point of the platform (event listeners, timers, deferred
// calls, the application's event delivery) hands what escaped to reportUncaughtError, which
// passes it to the handler installed by the application, or logs it while there is none.
class NativeApplication : public QObject, public EventDispatcher {
    Q_OBJECT
public:
    static inline const QString ACTIVATE = QStringLiteral("activate");
    static inline const QString DEACTIVATE = QStringLiteral("deactivate");
    static inline const QString SUSPEND = QStringLiteral("suspend");
    static inline const QString EXITING = QStringLiteral("exiting");

    static NativeApplication& nativeApplication();

    // Follows the window system's application state from here on and, on the next turn, raises
    // the launch invocation with arguments, then "activate" unless the application is active by then.
    void start(const QStringList& arguments);

    // The application's exit: raises "exiting" once, then ends the event loop with code. A second
    // call while exiting is ignored (the first code stands).
    void exit(int code = 0);
    bool isExiting() const { return _exiting; }
    int exitCode() const { return _exitCode; }
    // What ends the event loop; QCoreApplication::exit by default. Tests record it instead.
    void setExitFunction(std::function<void(int code)> fn);
    // When above 0: a process whose exit handling has not ended the process within ms after
    // exit() began is ended with its exit code, so a stuck step cannot keep it alive.
    void setExitDeadline(int ms) { _exitDeadlineMs = ms; }

    // Routes SIGTERM and SIGINT to exit(128 + signal). Call once the event loop's thread runs.
    void listenForTerminationSignals();

    // The lifecycle reports of the window system (and of tests).
    void raiseActivate();
    void raiseDeactivate();
    void raiseSuspend();
    bool isActive() const { return _active; }

    // ---- uncaught errors ----
    using UncaughtErrorHandler = std::function<void(UncaughtErrorEvent&)>;
    static void setUncaughtErrorHandler(UncaughtErrorHandler handler);
    static bool hasUncaughtErrorHandler();
    // Never throws; a failure of the handler itself is logged.
    static void reportUncaughtError(const QString& where, std::exception_ptr error) noexcept;
    // The text of what was thrown, for log lines.
    static QString describe(const std::exception_ptr& error);

    // Forgets the state of the run (tests only): not exiting, not active, default exit function.
    void resetForTesting();

private:
    NativeApplication();
    ~NativeApplication() override;
    void onSignalReadable();
    void onApplicationStateChanged(int state);

    bool _started = false;
    bool _active = false;
    bool _exiting = false;
    int _exitCode = 0;
    int _exitDeadlineMs = 0;
    std::function<void(int)> _exitFunction;
    QSocketNotifier* _signalNotifier = nullptr;
};

} // namespace platform
