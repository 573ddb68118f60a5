#pragma once

#include "Company.h"
#include "QsvServer.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace qsvsim {

class Listener;
class PushDelivery;

// The whole simulated QSV server: one company served by a primary and a remote host on the same
// port of two loopback addresses, the extra listeners registered with it, the company's own
// events on a timeline, and a line-based control language for faults, host outages and events.
class Simulator : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString address = QStringLiteral("127.0.0.1");
        QString remoteAddress = QStringLiteral("127.0.0.2");  // empty: no remote host
        quint16 port = 8185;                                    // 0: a free one
        QString certificate;                                    // PEM files of the hosts' identity
        QString key;
    };

    explicit Simulator(const QJsonObject& seed, QObject* parent = nullptr);
    ~Simulator() override;

    // Starts the hosts and the registered listeners; false with the reason in error.
    bool start(const Options& options, QString* error);
    void stop();

    Company& company() { return _company; }
    QsvServer& primary() { return *_primary; }
    QsvServer* remote() { return _remote.get(); }
    quint16 port() const { return _primary->port() ? _primary->port() : _port; }

    // Takes ownership; started with the hosts (or at once when they already run).
    void addListener(std::unique_ptr<Listener> listener);

    // One control line, e.g. "fault GetUser status=500 body=Boom", "down primary", "event chat";
    // returns the answer line, starting with "ok" or "error".
    QString command(const QString& line);

    // A timeline of the company's events, "SECONDS:EVENT[,SECONDS:EVENT...]" counted from now;
    // the events are those of the "event" command. False when the text cannot be read.
    bool scheduleEvents(const QString& timeline, QString* error);

    // From now on every push message goes to the push endpoint of a client on this machine.
    void deliverPushesTo(const QString& endpointPath);

    // The simulator's own control lines; "help" prints them and those of its listeners.
    static QString usage();

Q_SIGNALS:
    // A push message the server posts for one of its events (see PushMessage), with its type.
    void pushPosted(const QString& type, const QByteArray& message);
    // What the client's push endpoint answered to one message (see PushDelivery).
    void pushAnswered(const QByteArray& message, const QString& answer);

private:
    QString raiseEvent(const QStringList& words);
    QList<QsvServer*> hostsNamed(const QString& which);

    Company _company;
    std::unique_ptr<QsvServer> _primary;
    std::unique_ptr<QsvServer> _remote;
    std::vector<std::unique_ptr<Listener>> _listeners;
    PushDelivery* _push = nullptr;
    quint16 _port = 0;
    bool _started = false;
    int _nextColleague = 0;
};

} // namespace qsvsim
