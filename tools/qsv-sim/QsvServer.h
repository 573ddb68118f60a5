#pragma once

#include "RecordedRequest.h"
#include "Reply.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <functional>

namespace qsvsim {

class Company;

// One host of the simulated QSV server: HTTPS on a loopback address, answering for the company it
// is given (two hosts of one server share one company). It records every request; a script
// (one-shot replies per path, then standing replies per path) comes before the company's answer,
// and a fault switched on for an endpoint is laid over whatever the answer is. A host can be
// taken down (it stops listening and drops its connections) and brought up on the same port.
class QsvServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    QsvServer(Company& company, QString address, QObject* parent = nullptr);
    ~QsvServer() override;

    // The certificate and key the host presents; without them it cannot start.
    bool setIdentity(const QString& certificatePath, const QString& keyPath);

    // Listens on the address; port 0 takes a free one. Returns the port, 0 on failure.
    quint16 start(quint16 port = 0);
    void stop();
    quint16 port() const { return _port; }
    const QString& address() const { return _address; }
    bool running() const { return _port != 0; }

    // Down: connections are refused, as from a host that has gone away. Up: the same port again.
    void setDown(bool down);
    bool isDown() const { return _down; }

    // A path is the request path without "/" and without the query, e.g. "user/abc/callhistory";
    // "*" matches every path. One-shot replies are used first, in order.
    void enqueue(const QString& path, const Reply& reply);
    void setReply(const QString& path, const Reply& reply);
    void clearScript();

    // A fault for an endpoint by its operation name (see Endpoints), or "*" for all of them.
    void setFault(const QString& endpoint, const Fault& fault);
    void clearFault(const QString& endpoint);
    void clearFaults() { _faults.clear(); }

    const QList<RecordedRequest>& requests() const { return _requests; }
    QList<RecordedRequest> requestsTo(const QString& path) const;
    void clearRequests() { _requests.clear(); }

Q_SIGNALS:
    void requestReceived(const qsvsim::RecordedRequest& request);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    Reply replyFor(const RecordedRequest& request);
    void answer(QTcpSocket* socket, const Reply& reply);
    void dropConnections();

    Company& _company;
    QString _address;
    QSslCertificate _certificate;
    QSslKey _key;
    quint16 _port = 0;
    quint16 _downPort = 0;
    bool _down = false;
    QHash<QString, QList<Reply>> _queued;
    QHash<QString, Reply> _standing;
    QHash<QString, Fault> _faults;
    QList<RecordedRequest> _requests;
};

} // namespace qsvsim
