#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace support {

// One request as the fake server received it.
struct RecordedRequest {
    QString method;  // as it came on the wire
    QString verb;    // after "X-HTTP-Method-Override"
    QString path;    // without the leading "/", as sent (percent-encoded)
    QString target;  // path plus "?" and the query as sent: the relative address of the client
    QList<QPair<QString, QString>> query;  // decoded
    // Only these headers are kept: Authorization, SessionID, UserID, Culture, Content-Type,
    // X-HTTP-Method-Override. A header that was not sent is absent.
    QMap<QString, QString> headers;
    QByteArray body;

    bool hasHeader(const QString& name) const { return headers.contains(name); }
    QString header(const QString& name) const { return headers.value(name); }
    QString queryValue(const QString& key) const;
    bool hasQueryKey(const QString& key) const;
};

// What the server does with one request.
struct FakeReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=utf-8";
    // How the connection ends instead of an answer.
    enum class Drop {
        None,
        Abort,  // the socket is thrown away at once
        Reset,  // TCP reset (RST), as a crashed or overloaded peer sends
        Close,  // an orderly TLS close and FIN, after the request was read, with no reply
    };
    int delayMs = 0;    // real milliseconds before the answer (or the drop) goes out
    bool drop = false;  // close the connection instead of answering (dropKind says how)
    Drop dropKind = Drop::None;
    QList<QPair<QByteArray, QByteArray>> headers;  // extra response headers

    static FakeReply json(const QByteArray& body, int status = 200) {
        FakeReply r;
        r.status = status;
        r.body = body;
        return r;
    }
    static FakeReply text(const QByteArray& body, int status = 200) {
        FakeReply r = json(body, status);
        r.contentType = "text/plain; charset=utf-8";
        return r;
    }
    static FakeReply withStatus(int status, const QByteArray& body = {}) { return json(body, status); }
    static FakeReply dropped(Drop how = Drop::Abort) {
        FakeReply r;
        r.drop = true;
        r.dropKind = how;
        return r;
    }
    static FakeReply reset() { return dropped(Drop::Reset); }
    static FakeReply closed() { return dropped(Drop::Close); }
    FakeReply& after(int ms) {
        delayMs = ms;
        return *this;
    }
    FakeReply& withHeader(const QByteArray& name, const QByteArray& value) {
        headers.append({name, value});
        return *this;
    }
};

// A real HTTPS server on a loopback address that stands for the QSV server in tests. It records
// every request and answers from a script (one-shot replies per path, then standing replies per
// path), falling back to a table of the server's endpoints with replies shaped like the real
// server's. Two instances on 127.0.0.1 and 127.0.0.2 with the same port stand for Host and
// RemoteHost. The test starts it and stops it (the destructor stops it too).
class FakeQsvServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    enum class Certificate { Trusted, Untrusted };

    explicit FakeQsvServer(QString address = QStringLiteral("127.0.0.1"),
                           Certificate certificate = Certificate::Trusted, QObject* parent = nullptr);
    ~FakeQsvServer() override;

    // Listens on the address; port 0 takes a free one. Returns the port, 0 on failure.
    quint16 start(quint16 port = 0);
    void stop();
    quint16 port() const { return _port; }
    const QString& address() const { return _address; }
    bool running() const { return _port != 0; }

    // Starts primary on a free port and secondary on the same port of its own address.
    static bool startPair(FakeQsvServer& primary, FakeQsvServer& secondary);

    // The test CA that signed the trusted certificate; tests hand it to HttpService.
    static QList<QSslCertificate> testAuthority();
    static QString certificateDir();

    // The script. A path is the request path without "/" and without the query, e.g.
    // "user/abc/callhistory"; "*" matches every path. One-shot replies are used first, in order.
    void enqueue(const QString& path, const FakeReply& reply);
    void setReply(const QString& path, const FakeReply& reply);
    void clearScript();

    // What the default "clientsession" reply carries.
    struct Session {
        QString sessionIdPrefix = QStringLiteral("session-");
        QString userId = QStringLiteral("6f1c2a7e-1d2b-4c3d-9e8f-0a1b2c3d4e5f");
        QString gcmProjectId = QStringLiteral("123456789012");
        QString dialPlanCulture = QStringLiteral("en-GB");
        std::optional<QStringList> serverAliases = QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2")};
        std::optional<QString> serverVersion = QStringLiteral("5.2.1.0");
        bool requiresGcmTokenUpdate = false;
    };
    Session& session() { return _session; }
    int sessionsCreated() const { return _sessionsCreated; }

    const QList<RecordedRequest>& requests() const { return _requests; }
    QList<RecordedRequest> requestsTo(const QString& path) const;
    void clearRequests() { _requests.clear(); }

    // Runs the event loop until done() holds or timeoutMs of real time have passed; true when done.
    static bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

    // The Base64 text of the small picture that the default profile-image reply carries.
    static QByteArray profileImageBase64();

Q_SIGNALS:
    void requestReceived(const support::RecordedRequest& request);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    FakeReply replyFor(const RecordedRequest& request);
    FakeReply defaultReply(const RecordedRequest& request);
    void answer(QTcpSocket* socket, const FakeReply& reply);

    QString _address;
    Certificate _certificate;
    quint16 _port = 0;
    QHash<QString, QList<FakeReply>> _queued;
    QHash<QString, FakeReply> _standing;
    QList<RecordedRequest> _requests;
    Session _session;
    int _sessionsCreated = 0;
};

} // namespace support
