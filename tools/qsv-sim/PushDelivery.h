#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QLocalSocket;
class QTimer;

namespace qsvsim {

// Hands the server's push messages to a client running on this machine, through the push
// endpoint the client's push stand-in opens in its private storage: a local stream socket, one
// message per line (JSON text without line breaks, ended by "\n"), one answer line per message
// ("OK" or "ERROR <reason>"). As a push service holds a message until the device can take it,
// messages wait while the connection is being made and while the endpoint is not there yet (a
// client still on its first-run screens, or not started): the endpoint is tried again every
// RETRY_MILLISECONDS while messages wait, and they go as soon as it answers. At most MAX_WAITING
// wait; the oldest gives way to a new one.
class PushDelivery : public QObject {
    Q_OBJECT
public:
    explicit PushDelivery(QString endpointPath, QObject* parent = nullptr);
    ~PushDelivery() override;

    static constexpr int RETRY_MILLISECONDS = 1000;
    static constexpr int MAX_WAITING = 100;

    void deliver(const QByteArray& message);
    qsizetype waiting() const { return _waiting.size(); }
    const QString& endpointPath() const { return _path; }

Q_SIGNALS:
    // answer is the endpoint's line ("OK", "ERROR not-registered", ...) or, when the endpoint
    // could not be reached, "ERROR unreachable: <why>".
    void delivered(const QByteArray& message, const QString& answer);

private:
    void connectNow();
    void sendWaiting();
    void readAnswers();
    void failWaiting(const QString& why);
    void retryLater();
    void dropSocket();

    QString _path;
    QLocalSocket* _socket = nullptr;
    QList<QByteArray> _waiting;   // not yet written
    QList<QByteArray> _inFlight;  // written, answer awaited
    QByteArray _buffer;
    QTimer* _retry;
};

} // namespace qsvsim
