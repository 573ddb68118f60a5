/*
 * Tries one or two configured hosts and reports the outcome through a single event. start() opens
 * a socket for each host, and each connect or error event raises the completed count, which is
 * compared with the total. The last answer ends the test, or the first success when
 * returnOnFirstSuccess is set.
 */
#include "SocketTest.h"

#include "Preferences.h"
#include "SocketExtended.h"
#include "logging/LogHelper.h"
#include "platform/events/Event.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Timer.h"

#include <cmath>
#include <stdexcept>

SocketTest::SocketTest(int timeout, QObject* parent) : QObject(parent) {
    if (timeout > 0) {
        _timeout = timeout;
    } else {
        const double seconds = Preferences::GetCurrentPreferences(QStringLiteral("SocketTest")).WcfTimeoutSeconds;
        // Half the preference, in whole milliseconds: 15 seconds gives 7500. A value that is not
        // finite gives 0.
        _timeout = std::isfinite(seconds) ? int(std::trunc(seconds * 1000 / 2)) : 0;
    }
}

SocketTest::~SocketTest() = default;

void SocketTest::start() {
    if (_hasStarted) throw std::logic_error("SocketTest.start() has already been called.");
    _hasStarted = true;
    _startTime = platform::Clock::now();
    _totalTestCount = 0;
    _completedTestCount = 0;
    success = false;
    const Preferences& prefs = Preferences::GetCurrentPreferences(QStringLiteral("SocketTest.start"));
    const int port = prefs.WcfPort.trimmed().toInt();

    socketA = new SocketExtended(QString(), 0, this);
    _totalTestCount = 1;
    attempt(socketA, prefs.Host, port, "primary");
    if (!prefs.RemoteHost.isEmpty()) {
        socketB = new SocketExtended(QString(), 0, this);
        _totalTestCount = 2;
        attempt(socketB, prefs.RemoteHost, port, "secondary");
    }
}

void SocketTest::attempt(SocketExtended* socket, const QString& host, int port, const char* which) {
    socket->setTimeout(_timeout);
    // Both listeners are in place before connect(), so an event raised during it is not missed.
    // They are registered under this, the key by which finish() removes them.
    socket->addEventListener(platform::net::Socket::CONNECT, [this, socket](platform::Event&) { onConnect(socket); }, this);
    socket->addEventListener(platform::net::Socket::IO_ERROR, [this, socket](platform::Event&) { onFailure(socket); }, this);
    LogHelper::info(QStringLiteral("Trying to ping {0} address {1} on port {2}"), QString::fromLatin1(which), host, port);
    socket->connect(host, port);
}

void SocketTest::onConnect(SocketExtended* socket) {
    LogHelper::info(QStringLiteral("Response from {0} ({1}) after {2} ms."), socket->suppliedHost, socket->remoteAddress(),
                    platform::Clock::now().toMSecsSinceEpoch() - _startTime.toMSecsSinceEpoch());
    ++_completedTestCount;
    // A second acceptance still counts as completed but leaves the first host's name in place.
    if (!success) {
        success = true;
        connectedHost = socket->suppliedHost;
    }
    // The socket is closed before "Completed", so a listener may let go of this test at once.
    finish(socket);
    if (_completedTestCount == _totalTestCount || returnOnFirstSuccess) complete();
}

void SocketTest::onFailure(SocketExtended* socket) {
    LogHelper::info(QStringLiteral("Ping failed"));
    ++_completedTestCount;
    finish(socket);
    // A failure ends the test only as the last answer, even with returnOnFirstSuccess, because the
    // other host may still accept.
    if (_completedTestCount == _totalTestCount) complete();
}

void SocketTest::finish(SocketExtended* socket) {
    // Called from the socket's own notification: close now, let it go on a later turn.
    socket->close();
    socket->removeEventListeners(platform::net::Socket::CONNECT, this);
    socket->removeEventListeners(platform::net::Socket::IO_ERROR, this);
}

void SocketTest::complete() {
    // With returnOnFirstSuccess and two hosts, the first success completes at 1 of 2 and the other
    // answer arrives here again at 2 of 2; the flag keeps the event single.
    if (_hasCompleted) return;
    _hasCompleted = true;
    dispatchEvent(platform::Event(COMPLETED));
}
