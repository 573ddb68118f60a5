#pragma once

#include "platform/events/EventDispatcher.h"

#include <QDateTime>
#include <QObject>
#include <QString>

class SocketExtended;

// A one-shot TCP connect test of the primary and the remote host on the service port, both
// attempts outstanding at once. "Completed" (plain) is raised once; success and connectedHost
// then say whether a host accepted and which accepted first, spelled as configured.
class SocketTest : public QObject, public platform::EventDispatcher {
    Q_OBJECT
public:
    static inline const QString COMPLETED = QStringLiteral("Completed");

    // timeout in ms; 0 or less: half the request time-out of the preferences.
    explicit SocketTest(int timeout = -1, QObject* parent = nullptr);
    ~SocketTest() override;

    // Throws std::logic_error "SocketTest.start() has already been called." on a second call.
    void start();

    bool success = false;
    QString connectedHost;
    bool returnOnFirstSuccess = false;

    int timeout() const { return _timeout; }
    int totalTestCount() const { return _totalTestCount; }
    int completedTestCount() const { return _completedTestCount; }
    bool hasCompleted() const { return _hasCompleted; }

private:
    void attempt(SocketExtended* socket, const QString& host, int port, const char* which);
    void onConnect(SocketExtended* socket);
    void onFailure(SocketExtended* socket);
    void finish(SocketExtended* socket);
    void complete();

    SocketExtended* socketA = nullptr;
    SocketExtended* socketB = nullptr;
    bool _hasStarted = false;
    int _totalTestCount = 0;
    int _completedTestCount = 0;
    int _timeout = 0;
    QDateTime _startTime;
    bool _hasCompleted = false;
};
