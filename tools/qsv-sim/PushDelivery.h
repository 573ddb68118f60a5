#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QLocalSocket;

namespace qsvsim {

// Hands the server's push messages to a client running on this machine, through the push
// endpoint the client's push stand-in opens in its private storage: a local stream socket, one
// message per line (JSON text without line breaks, ended by "\n"), one answer line per message
// ("OK" or "ERROR <reason>"). Messages wait while the connection is being made; a client that
// is not running loses them, as a phone that is off loses pushes.
class PushDelivery : public QObject {
    Q_OBJECT
public:
    explicit PushDelivery(QString endpointPath, QObject* parent = nullptr);
    ~PushDelivery() override;

    void deliver(const QByteArray& message);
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

    QString _path;
    QLocalSocket* _socket = nullptr;
    QList<QByteArray> _waiting;   // not yet written
    QList<QByteArray> _inFlight;  // written, answer awaited
    QByteArray _buffer;
};

} // namespace qsvsim
