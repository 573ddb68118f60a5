/*
 * Plays one HTTPS host on top of Qt's abstract HTTP server. handleRequest() records each request,
 * has replyFor() choose the reply and answer() write it, at once or after the reply's delay.
 * Scripted replies come first, then faults, then the company. setIdentity() must have succeeded
 * before start() can listen, and _port is non-zero only while the host is started.
 */
#include "QsvServer.h"

#include "Company.h"
#include "Endpoints.h"

#include <QFile>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QMetaEnum>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <sys/socket.h>

namespace qsvsim {

namespace {

const char* const kKeptHeaders[] = {"Authorization", "SessionID", "UserID", "Culture", "Content-Type",
                                    "X-HTTP-Method-Override"};

// Codes not listed still get a phrase, so the status line keeps its three parts.
QByteArray reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 418: return "I'm a teapot";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 520: return "Unknown Error";
    default: return "Status";
    }
}

} // namespace

QsvServer::QsvServer(Company& company, QString address, QObject* parent)
    : QAbstractHttpServer(parent), _company(company), _address(std::move(address)) {}

QsvServer::~QsvServer() { stop(); }

// Both files are read before either member is set, so a failed call leaves the earlier identity in
// place. The key must be RSA, and the first certificate in the file is the one presented.
bool QsvServer::setIdentity(const QString& certificatePath, const QString& keyPath) {
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(certificatePath);
    QFile keyFile(keyPath);
    if (certs.isEmpty() || !keyFile.open(QIODevice::ReadOnly)) return false;
    const QSslKey key(&keyFile, QSsl::Rsa);
    if (key.isNull()) return false;
    _certificate = certs.first();
    _key = key;
    return true;
}

// On a host that already listens this returns the current port and ignores the argument.
quint16 QsvServer::start(quint16 port) {
    if (_port != 0) return _port;
    if (_certificate.isNull() || _key.isNull()) return 0;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(_certificate);
    config.setPrivateKey(_key);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);  // the server asks no client certificate
    sslSetup(config);
    _port = listen(QHostAddress(_address), port);
    _down = false;
    return _port;
}

// The listeners close first, so a client that reconnects as soon as its socket drops is not let in
// again.
void QsvServer::dropConnections() {
    for (QTcpServer* server : servers()) server->close();
    // Open connections too, so that a client waiting on one hears at once that it is gone.
    for (QTcpSocket* socket : findChildren<QTcpSocket*>()) socket->abort();
}

void QsvServer::stop() {
    if (_port == 0) return;
    dropConnections();
    _port = 0;
    _down = false;
}

void QsvServer::setDown(bool down) {
    if (down == _down) return;
    if (down) {
        if (_port == 0) return;
        // Saved before _port goes to 0, which it must, because start() returns early while _port
        // is set. A host on port 40001 keeps that number here and gets it back when brought up.
        _downPort = _port;
        dropConnections();
        _port = 0;
        _down = true;
    } else {
        _down = false;
        start(_downPort);
    }
}

void QsvServer::enqueue(const QString& path, const Reply& reply) { _queued[path].append(reply); }
void QsvServer::setReply(const QString& path, const Reply& reply) { _standing.insert(path, reply); }

void QsvServer::clearScript() {
    _queued.clear();
    _standing.clear();
}

void QsvServer::setFault(const QString& endpoint, const Fault& fault) { _faults.insert(endpoint, fault); }
void QsvServer::clearFault(const QString& endpoint) { _faults.remove(endpoint); }

// Compares the recorded path exactly, without the query, and returns the matches oldest first.
QList<RecordedRequest> QsvServer::requestsTo(const QString& path) const {
    QList<RecordedRequest> found;
    for (const auto& r : _requests)
        if (r.path == path) found.append(r);
    return found;
}

bool QsvServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    RecordedRequest r;
    // Qt's key for the method is in mixed case, so "Get" becomes "GET".
    r.method = QString::fromLatin1(QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(request.method())))
                   .toUpper();
    const QUrl url = request.url();
    // The path stays percent-encoded, while the query items are decoded: "a%2Fb" remains one
    // segment, and a script must name the path in that form.
    r.path = url.path(QUrl::FullyEncoded);
    if (r.path.startsWith(QLatin1Char('/'))) r.path.remove(0, 1);
    r.target = r.path;
    if (url.hasQuery()) r.target += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    r.query = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto& h : request.headers()) {
        // Matched in any case but stored in the table's spelling, so "sessionid" is found as
        // "SessionID". Other headers are not recorded.
        for (const char* kept : kKeptHeaders)
            if (h.first.compare(kept, Qt::CaseInsensitive) == 0)
                r.headers.insert(QString::fromLatin1(kept), QString::fromUtf8(h.second));
    }
    // A POST that carries the override header with PUT is recorded with method POST and verb PUT;
    // the verb decides which endpoint it is.
    r.verb = r.hasHeader(QStringLiteral("X-HTTP-Method-Override"))
                 ? r.header(QStringLiteral("X-HTTP-Method-Override")).toUpper()
                 : r.method;
    r.body = request.body();
    _requests.append(r);

    // The reply is settled before the signal goes out, so a slot that changes the script or the
    // faults affects later requests, not this one.
    const Reply reply = replyFor(r);
    Q_EMIT requestReceived(r);

    // The socket may be deleted during the delay; the guard is then null and the reply is
    // discarded.
    QPointer<QTcpSocket> guard(socket);
    if (reply.delayMs > 0) {
        // Real time on purpose: the server is a peer outside the client, whose clock may be virtual.
        QTimer::singleShot(reply.delayMs, this, [this, guard, reply] {
            if (guard) answer(guard, reply);
        });
    } else {
        answer(socket, reply);
    }
    return true;
}

void QsvServer::missingHandler(const QHttpServerRequest&, QTcpSocket* socket) { socket->abort(); }

// A dropped reply sends no HTTP bytes. Close ends the connection in the ordinary way, Reset forces
// an RST, and other kinds simply abort the socket.
void QsvServer::answer(QTcpSocket* socket, const Reply& reply) {
    if (reply.drop) {
        if (reply.dropKind == Reply::Drop::Close) {
            socket->disconnectFromHost();
            return;
        }
        if (reply.dropKind == Reply::Drop::Reset) {
            // A zero linger time makes the kernel answer the close with RST instead of FIN.
            const qintptr fd = socket->socketDescriptor();
            if (fd >= 0) {
                const struct linger now {1, 0};
                ::setsockopt(int(fd), SOL_SOCKET, SO_LINGER, &now, sizeof now);
            }
        }
        socket->abort();
        return;
    }
    // The connection stays open after the reply, so the client needs Content-Length, counted in
    // bytes, to know where the body ends.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status) + "\r\n";
    out += "Content-Type: " + reply.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    for (const auto& h : reply.headers) out += h.first + ": " + h.second + "\r\n";
    out += "\r\n";
    out += reply.body;
    socket->write(out);
}

// Queued replies are tried before standing ones, and within each the exact path before "*". A
// queued reply for "*" therefore wins over a standing reply for the exact path. A scripted reply
// is returned as it is, before the faults are looked up.
Reply QsvServer::replyFor(const RecordedRequest& request) {
    for (const QString& key : {request.path, QStringLiteral("*")}) {
        auto q = _queued.find(key);
        // A used-up queue stays in the hash as an empty list, hence the isEmpty() test.
        if (q != _queued.end() && !q->isEmpty()) return q->takeFirst();
    }
    for (const QString& key : {request.path, QStringLiteral("*")}) {
        auto s = _standing.constFind(key);
        if (s != _standing.constEnd()) return *s;
    }
    // Faults are keyed by the operation's name, not by the path; one set for that name hides one
    // set for "*".
    const QString endpoint = Endpoints::identify(request.verb, request.path).name;
    auto fault = _faults.constFind(endpoint);
    if (fault == _faults.constEnd()) fault = _faults.constFind(QStringLiteral("*"));
    if (fault == _faults.constEnd()) return _company.answer(request);
    // A failing endpoint changes nothing in the company: only the delay leaves the answer standing.
    const bool fails = fault->status != 0 || fault->drop;
    // Status 503 gives the fault's own body without asking the company. Status 0 without a drop
    // but with a delay of 2000 gives the company's answer two seconds late. The 200 only fills the
    // field for a drop, where no status is sent.
    Reply reply = fails ? Reply::json(fault->body, fault->status != 0 ? fault->status : 200) : _company.answer(request);
    // An empty body counts as plain text too, as it does not start with a brace.
    if (fault->status != 0 && !fault->body.trimmed().startsWith('{')) reply.contentType = "text/plain; charset=utf-8";
    reply.delayMs = fault->delayMs;
    reply.drop = fault->drop;
    reply.dropKind = fault->drop ? fault->dropKind : Reply::Drop::None;
    return reply;
}

} // namespace qsvsim
