#pragma once

#include <QObject>
#include <QString>
#include <memory>

class CustomUrlMonitor;
class IQSVServiceMonitorDelegate;

// The reachability monitor of one server host: probes "helloworld" with the user's credentials
// every two minutes (and on network changes) and tells its delegate each change between
// reachable and unreachable. It starts as unreachable, so a host that never answers is never
// reported.
class QSVServiceMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr int POLL_INTERVAL_MS = 2 * 60 * 1000;

    QSVServiceMonitor(int identifier, const QString& url, IQSVServiceMonitorDelegate* delegate);
    ~QSVServiceMonitor() override;

    // Builds a new probe with the credentials of this moment and starts it.
    void start();
    void stop();
    bool isUp() const { return _state; }
    int identifier() const { return _identifier; }
    const QString& url() const { return _url; }

private:
    void urlStatusChanged(CustomUrlMonitor* from);

    IQSVServiceMonitorDelegate* _delegate;
    QString _url;
    CustomUrlMonitor* _hostMonitor = nullptr;
    bool _state = false;
    int _identifier = 0;
};
