/*
 * Turns window-system states, termination signals and exit requests into events on one
 * process-wide object, and passes escaped exceptions to one handler. start() connects the state
 * changes and queues the launch invocation; activation and deactivation drop repeats through
 * _active, and the raise methods fall silent once _exiting is set. A signal goes from the handler
 * through a socket pair to a notifier, whose slot calls exit(). Error reporting is static and
 * shares nothing with the lifecycle but the logger.
 */
#include "platform/runtime/NativeApplication.h"

#include "platform/logging/Log.h"
#include "platform/runtime/InvokeEvent.h"
#include "platform/runtime/Timer.h"
#include "platform/runtime/UncaughtErrorEvent.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/socket.h>
#include <thread>
#include <typeinfo>
#include <unistd.h>

namespace platform {

namespace {

// The self-pipe: the signal handler writes the signal number, the event loop reads it.
int g_signalPipe[2] = {-1, -1};

extern "C" void onTerminationSignal(int signal) {
    // Signal numbers fit one byte: SIGINT is 2, SIGTERM is 15.
    const unsigned char byte = static_cast<unsigned char>(signal);
    // Nothing else is safe here; a full pipe only loses a repeat of a signal already on its way.
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

NativeApplication::UncaughtErrorHandler& handlerSlot() {
    static NativeApplication::UncaughtErrorHandler handler;
    return handler;
}

// Up while the installed handler runs; reportUncaughtError reads it to recognise a failure raised
// from inside that handler.
bool g_inHandler = false;

const logging::Logger& logger() { return logging::Log::getLogger(QStringLiteral("platform")); }

} // namespace

// The first caller's thread becomes the object's thread, where the queued launch and the signal
// notifier run.
NativeApplication& NativeApplication::nativeApplication() {
    static NativeApplication* instance = new NativeApplication;  // lives as long as the process
    return *instance;
}

NativeApplication::NativeApplication() = default;
NativeApplication::~NativeApplication() = default;

void NativeApplication::start(const QStringList& arguments) {
    // A repeated start() adds no second connection, yet still queues another invocation. The
    // application object must exist at the first call, because the connection is not tried again.
    if (!_started) {
        _started = true;
        if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            connect(gui, &QGuiApplication::applicationStateChanged, this,
                    [this](Qt::ApplicationState state) { onApplicationStateChanged(state); });
    }
    // Queued with its own copy of the arguments, so listeners added later in the same turn still
    // get the invocation.
    callLater(this, [this, arguments] {
        InvokeEvent invoke(QStringLiteral("standard"), arguments);
        dispatchEvent(invoke);
        // Covers a launch with no state report so far; a later active report is then dropped as a
        // repeat.
        if (!_active) raiseActivate();
    });
}

void NativeApplication::onApplicationStateChanged(int state) {
    switch (static_cast<Qt::ApplicationState>(state)) {
    case Qt::ApplicationActive: raiseActivate(); break;
    // Active, then Inactive, then Hidden gives one deactivation, as the second report finds
    // _active already false.
    case Qt::ApplicationInactive:
    case Qt::ApplicationHidden: raiseDeactivate(); break;
    case Qt::ApplicationSuspended: raiseSuspend(); break;
    }
}

void NativeApplication::raiseActivate() {
    if (_active || _exiting) return;
    // Set before dispatching, so listeners read the new state and a nested call returns at once.
    _active = true;
    dispatchEvent(Event(ACTIVATE));
}

void NativeApplication::raiseDeactivate() {
    if (!_active || _exiting) return;
    _active = false;
    dispatchEvent(Event(DEACTIVATE));
}

void NativeApplication::raiseSuspend() {
    if (_exiting) return;
    dispatchEvent(Event(SUSPEND));
}

void NativeApplication::exit(int code) {
    if (_exiting) return;
    // Both fields are set before any listener runs: a listener can read the code, and its own call
    // to exit() returns above.
    _exiting = true;
    _exitCode = code;
    // The countdown starts before the exiting event because a listener may be the step that hangs.
    // The detached thread outlives this frame, so it takes copies.
    if (_exitDeadlineMs > 0) {
        const int ms = _exitDeadlineMs;
        std::thread([ms, code] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            // Still here: a step of the exit handling is stuck. The OS gets the code all the same.
            std::_Exit(code);
        }).detach();
    }
    dispatchEvent(Event(EXITING));
    // Running a copy keeps the callable alive even if it replaces or clears _exitFunction.
    const auto fn = _exitFunction;
    if (fn)
        guarded("NativeApplication.exit", [&] { fn(code); });
    else
        QCoreApplication::exit(code);
}

void NativeApplication::setExitFunction(std::function<void(int)> fn) { _exitFunction = std::move(fn); }

void NativeApplication::listenForTerminationSignals() {
    if (_signalNotifier) return;
    // Non-blocking ends serve both sides: the signal handler cannot stall on a full buffer, and
    // the draining read stops when no byte is left. Close-on-exec keeps the pair out of programs
    // started from here.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPipe) != 0) {
        logger().error(QStringLiteral("NativeApplication.listenForTerminationSignals: no self-pipe; the signals end the process as they would"));
        return;
    }
    // The reader is in place before the handlers are installed, so the first signal already has
    // somewhere to go.
    _signalNotifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(_signalNotifier, &QSocketNotifier::activated, this, [this] { onSignalReadable(); });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by the signal resume where the system allows it, instead of failing
    // with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

// Drains the pair, so several signals waiting together cause one exit and the last one read gives
// the code: SIGTERM gives 128 + 15 = 143, SIGINT gives 130.
void NativeApplication::onSignalReadable() {
    unsigned char byte = 0;
    int signal = 0;
    while (::read(g_signalPipe[0], &byte, 1) == 1) signal = byte;
    if (signal == 0) return;
    logger().info(QStringLiteral("NativeApplication: signal %1 received; the application exits").arg(signal));
    exit(128 + signal);
}

// _started and the notifier stay as they are, so a later start() does not connect twice. The
// uncaught-error handler is kept too.
void NativeApplication::resetForTesting() {
    _active = false;
    _exiting = false;
    _exitCode = 0;
    _exitDeadlineMs = 0;
    _exitFunction = nullptr;
}

// ---- uncaught errors ------------------------------------------------------------------------

void NativeApplication::setUncaughtErrorHandler(UncaughtErrorHandler handler) { handlerSlot() = std::move(handler); }

bool NativeApplication::hasUncaughtErrorHandler() { return static_cast<bool>(handlerSlot()); }

QString NativeApplication::describe(const std::exception_ptr& error) {
    // Rethrowing a null pointer is undefined, so it is answered before the rethrow, which is how
    // the type behind an exception_ptr is reached.
    if (!error) return QStringLiteral("unknown");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

void NativeApplication::reportUncaughtError(const QString& where, std::exception_ptr error) noexcept {
    try {
        // A copy, so a handler that installs another one does not destroy itself while running.
        const UncaughtErrorHandler handler = handlerSlot();
        // A failure while a failure is being handled is only logged, so the two cannot loop.
        if (!handler || g_inHandler) {
            logger().error(where + QStringLiteral(": exception - ") + describe(error));
            return;
        }
        g_inHandler = true;
        try {
            UncaughtErrorEvent event(where, error);
            handler(event);
        } catch (...) {
            // Lowered before the rethrow; left up, it would send later errors to the log instead
            // of the handler.
            g_inHandler = false;
            throw;
        }
        g_inHandler = false;
    } catch (...) {
        // An exception leaving a noexcept function ends the process, so a failure of this last log
        // line is swallowed.
        try {
            logger().error(where + QStringLiteral(": exception while handling an uncaught error - ") +
                           describe(std::current_exception()));
        } catch (...) {
        }
    }
}

} // namespace platform
