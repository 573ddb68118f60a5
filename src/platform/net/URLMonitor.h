#pragma once

#include "platform/events/EventDispatcher.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <memory>

namespace platform {
class Timer;
}

namespace platform::net {

class HttpService;

// The runtime's URL availability monitor: checks one probe request right after start, every
// poll interval, and whenever the device's network status changes; after each check it sets
// available and raises STATUS (a plain event). A subclass may replace the check step; it then
// reports through setAvailable and notifyStatus.
class URLMonitor : public QObject, public EventDispatcher {
    Q_OBJECT
public:
    static inline const QString STATUS = QStringLiteral("status");
    // The HTTP statuses that count as available when none are given.
    static QList<int> defaultAcceptableStatuses() { return {200, 202, 204, 205, 206}; }

    struct Request {
        QString url;
        QMap<QString, QString> headers;
    };

    explicit URLMonitor(Request request, QList<int> acceptableStatuses = {}, QObject* parent = nullptr);
    ~URLMonitor() override;

    const Request& urlRequest() const { return _request; }
    const QList<int>& acceptableStatuses() const { return _acceptable; }
    int pollInterval() const { return _pollInterval; }
    // Milliseconds between checks; 0 checks only at start and on network changes.
    void setPollInterval(int ms);
    bool available() const { return _available; }
    bool running() const { return _running; }

    void start();
    void stop();

    // Every running monitor checks at once (the device's network status changed).
    static void networkChanged();

protected:
    // One check. The base sends the probe and reports when it is answered; a check still in
    // flight when the next one is due is left to finish instead of sending a second.
    virtual void checkStatus();
    void setAvailable(bool available) { _available = available; }
    void notifyStatus();

private:
    void armTimer();

    Request _request;
    QList<int> _acceptable;
    int _pollInterval = 0;
    bool _available = false;
    bool _running = false;
    bool _checking = false;
    Timer* _timer = nullptr;
    std::unique_ptr<HttpService> _http;
};

} // namespace platform::net
