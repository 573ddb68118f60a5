/*
 * Sends HTTP requests through one network manager and turns the end of each into a single call on
 * its token. send() checks the address, builds the request and files a Pending entry under the
 * reply; the signal handlers and onTimeout() find their request through that entry. A time-out
 * only marks the entry and aborts, so finish() reports both results and faults, while cancelAll()
 * drops entries unreported. Login credentials, trusted authorities and the message counter are
 * shared by all services and have no lock, so services belong on one thread.
 */
#include "platform/net/HttpService.h"

#include "platform/logging/Log.h"
#include "platform/net/SingleAttemptSender.h"
#include "platform/runtime/Timer.h"

#include <QAuthenticator>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslError>
#include <QUrl>
#include <stdexcept>

namespace platform::net {

namespace {

const logging::Logger& logger() { return logging::Log::getLogger(QStringLiteral("platform.net")); }

struct Credentials {
    QString user;
    QString password;
};

QHash<QString, Credentials>& loginCredentials() {
    static QHash<QString, Credentials> table;
    return table;
}

// The port is always written out, so an https address without a port and one that spells out 443
// give the same key. The TLS failures remembered for one request are found by another through this
// key.
QString originOf(const QUrl& u) {
    return u.scheme().toLower() + QLatin1String("://") + u.host().toLower() + QLatin1Char(':') +
           QString::number(u.port(u.scheme() == QLatin1String("https") ? 443 : 80));
}

// The scheme is not part of the key: credentials are stored and looked up by host and port alone,
// with the host in lower case on both sides.
QString hostKey(const QString& host, int port) { return host.toLower() + QLatin1Char(':') + QString::number(port); }

QList<QSslCertificate>& extraAuthorities() {
    static QList<QSslCertificate> list;
    return list;
}

// Built once per change of the trusted list, which then stands in place of the system's roots.
// A configuration with a list of its own no longer loads the system's roots on demand, and
// handing it every system root as well had the first request read them all from disk and every
// new connection copy them all into its store, a cost the application itself never pays.
std::optional<QSslConfiguration>& tlsConfiguration() {
    static std::optional<QSslConfiguration> config;
    return config;
}

// Shared by all services, which keeps ids such as HTTP-1 and HTTP-2 distinct across them.
quint64 g_nextMessage = 1;

QString distinguishedName(const QSslCertificate& cert, bool issuer) {
    QStringList parts;
    const QList<QByteArray> attributes = issuer ? cert.issuerInfoAttributes() : cert.subjectInfoAttributes();
    for (const QByteArray& attribute : attributes) {
        const QStringList values = issuer ? cert.issuerInfo(attribute) : cert.subjectInfo(attribute);
        // An attribute can occur several times in a name; each value gets its own part, so two OU
        // values a and b become "OU=a,OU=b".
        for (const QString& v : values) parts << QString::fromLatin1(attribute) + QLatin1Char('=') + v;
    }
    return parts.join(QLatin1Char(','));
}

TlsFailure describe(const QList<QSslError>& errors, const QSslCertificate& peer) {
    TlsFailure failure;
    QSslCertificate cert = peer;
    QStringList reasons;
    for (const QSslError& e : errors) {
        reasons << e.errorString();
        // When the handshake left no peer certificate, the first error that carries one supplies
        // it. If none does, the thumbprint and both names stay empty and only the reasons are
        // filled in.
        if (cert.isNull() && !e.certificate().isNull()) cert = e.certificate();
    }
    failure.errors = reasons.join(QStringLiteral("; "));
    if (!cert.isNull()) {
        failure.thumbprint = HttpService::thumbprintOf(cert);
        failure.issuer = distinguishedName(cert, true);
        failure.subject = distinguishedName(cert, false);
    }
    return failure;
}

} // namespace

// What is known of a request between send() and finish(). It is held by shared pointer so that
// finish() can take it out of the map and still use it. The timer is null when the request has no
// time-out.
struct HttpService::Pending {
    std::shared_ptr<AsyncToken> token;
    Timer* timer = nullptr;
    int timeoutSeconds = 0;
    bool timedOut = false;
    bool credentialsOffered = false;
    std::optional<TlsFailure> tls;
};

HttpService::HttpService(QObject* parent) : QObject(parent), _manager(new QNetworkAccessManager(this)) {
    connect(_manager, &QNetworkAccessManager::authenticationRequired, this,
            [this](QNetworkReply* reply, QAuthenticator* authenticator) {
                auto it = _pending.find(reply);
                if (it == _pending.end() || it.value()->credentialsOffered) return;  // refused once: give up
                const QUrl u = reply->url();
                const auto found = loginCredentials().constFind(hostKey(u.host(), u.port(u.scheme() == QLatin1String("https") ? 443 : 80)));
                // Returning with the authenticator untouched makes the network stack give up on
                // the challenge, and the request then ends in finish() as a fault.
                if (found == loginCredentials().constEnd()) return;
                it.value()->credentialsOffered = true;
                SingleAttemptSender::allowResend(reply);  // the server asked for the request again
                authenticator->setUser(found->user);
                authenticator->setPassword(found->password);
            });
}

HttpService::~HttpService() { cancelAll(); }

void HttpService::cancelAll() {
    // The map is emptied and each reply disconnected before abort(), because abort() emits
    // finished at once and would otherwise lead into finish() and a report. A timer tick that
    // still arrives finds no entry in onTimeout() and does nothing.
    const auto pending = std::exchange(_pending, {});
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        QNetworkReply* reply = it.key();
        disconnect(reply, nullptr, this, nullptr);
        if (it.value()->timer) it.value()->timer->deleteLater();
        reply->abort();
        reply->deleteLater();
    }
}

std::shared_ptr<AsyncToken> HttpService::send(const std::optional<QByteArray>& body) {
    const QUrl address(_url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    // Checked before anything is created, so a throw leaves no reply, timer or map entry behind.
    if (!address.isValid() || address.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        throw std::invalid_argument("HttpService.send: not an absolute http(s) address");

    QNetworkRequest request(address);
    bool typeInHeaders = false;
    for (auto it = _headers.constBegin(); it != _headers.constEnd(); ++it) {
        if (it.key().compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0) typeInHeaders = true;
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    }
    if (!typeInHeaders && !_contentType.isEmpty()) request.setHeader(QNetworkRequest::ContentTypeHeader, _contentType);
    // Credentials travel in a header, so a redirect may never take the request to another origin.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    // With an empty list, or for plain http, the request keeps the default configuration.
    // Otherwise the configuration is built by the first https request and reused until
    // setTrustedCaCertificates() resets it.
    if (scheme == QLatin1String("https") && !extraAuthorities().isEmpty()) {
        auto& config = tlsConfiguration();
        if (!config) {
            QSslConfiguration c = QSslConfiguration::defaultConfiguration();
            c.setCaCertificates(extraAuthorities());
            config = c;
        }
        request.setSslConfiguration(*config);
    }

    const QString method = _method.isEmpty() ? QStringLiteral("GET") : _method.toUpper();
    QNetworkReply* reply = SingleAttemptSender::send(*_manager, request, method.toLatin1(), body);

    const QString id = QStringLiteral("HTTP-%1").arg(g_nextMessage++);
    auto pending = std::make_shared<Pending>();
    // The message takes a copy of the header map, so later changes to the service do not reach it.
    // A content type that came from _contentType rather than from the map is not in it.
    pending->token = std::make_shared<AsyncToken>(HttpMessage{id, _url, method, _headers});
    pending->timeoutSeconds = _requestTimeout;
    _pending.insert(reply, pending);

    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
    connect(reply, &QNetworkReply::sslErrors, this, [this, reply](const QList<QSslError>& errors) {
        auto it = _pending.find(reply);
        if (it == _pending.end()) return;
        const QSslCertificate presented = reply->sslConfiguration().peerCertificate();
        // The acceptor is asked only when there is a certificate to show it. The decision has to
        // fall inside this handler: once it returns without ignoreSslErrors(), the handshake
        // fails, and finish() reports the failure recorded below.
        if (_acceptor && !presented.isNull() && _acceptor(presented)) {
            reply->ignoreSslErrors(errors);  // exactly these errors, for this certificate only
            _lastTlsFailure.remove(originOf(reply->url()));
            return;
        }
        it.value()->tls = describe(errors, presented);
        _lastTlsFailure.insert(originOf(reply->url()), *it.value()->tls);
    });
    if (_requestTimeout > 0) {
        // The product is an int, so the time-out must not exceed 2147483 seconds.
        pending->timer = new Timer(_requestTimeout * 1000, 1, this);
        connect(pending->timer, &Timer::timer, this, [this, reply] { onTimeout(reply); });
        pending->timer->start();
    }
    logger().debug(QStringLiteral("HttpService.send: %1 %2 (%3)").arg(method, redactedAddress(_url), id));
    return pending->token;
}

void HttpService::onTimeout(QNetworkReply* reply) {
    auto it = _pending.find(reply);
    if (it == _pending.end()) return;
    // Set before abort(), which runs finish() before it returns; finish() reads the flag and
    // erases the entry, so the iterator must not be used afterwards.
    it.value()->timedOut = true;
    reply->abort();  // ends in finish() with the time-out recorded
}

void HttpService::finish(QNetworkReply* reply) {
    auto it = _pending.find(reply);
    if (it == _pending.end()) return;
    const std::shared_ptr<Pending> p = it.value();
    // The entry goes before any responder is told: a second call for this reply finds nothing, and
    // a handler that calls cancelAll() or pendingCount() no longer meets this request. The local
    // pointer keeps the token alive through the delivery.
    _pending.erase(it);
    disconnect(reply, nullptr, this, nullptr);
    // Deferred, since this runs inside the reply's own finished signal and the reply is still read
    // below.
    reply->deleteLater();
    if (p->timer) {
        p->timer->stop();
        p->timer->deleteLater();  // may be the timer whose tick brought us here
        p->timer = nullptr;
    }

    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttr.isValid() ? statusAttr.toInt() : 0;
    const QString text = p->timedOut ? QString() : QString::fromUtf8(reply->readAll());
    const QString id = p->token->message().messageId;

    // The stack reports statuses such as 404 as errors, so they go on to the fault path with their
    // status and the reply text as content.
    if (!p->timedOut && reply->error() == QNetworkReply::NoError) {
        _lastTlsFailure.remove(originOf(reply->url()));  // that certificate is trusted now
        logger().debug(QStringLiteral("HttpService.result: %1 status %2").arg(id).arg(status));
        p->token->applyResult(ResultEvent{text, status, p->token});
        return;
    }

    HttpFault fault;
    if (p->timedOut) {
        // A time-out reports 0 and no content even if a status or part of the body had already
        // come in. The detail starts with the mark that isTimeout() looks for, as in
        // "RequestTimeout: no reply within 5 s".
        fault.statusCode = 0;
        fault.faultDetail = QStringLiteral("%1: no reply within %2 s").arg(QLatin1String(HttpFault::TIMEOUT_MARK)).arg(p->timeoutSeconds);
    } else {
        fault.statusCode = status;
        fault.content = text;
        // The stack's own text names the address; keep its query out of anything that may be logged.
        QString detail = reply->errorString();
        QNetworkReply::NetworkError error = reply->error();
        if (error == QNetworkReply::ContentReSendError && SingleAttemptSender::resendWasRefused(reply)) {
            // What happened on the wire, not the refused resend that followed it.
            error = QNetworkReply::RemoteHostClosedError;
            detail = QStringLiteral("the connection ended before the reply; the request is not sent again");
        }
        const QString full = reply->url().toString();
        // Both spellings are replaced, because the reply's address can differ from the one the
        // caller set, after a redirect or through normalisation.
        detail.replace(full, redactedAddress(full));
        detail.replace(p->token->message().url, redactedAddress(p->token->message().url));
        const char* code = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
        fault.faultDetail = QStringLiteral("%1: %2").arg(QLatin1String(code ? code : "NetworkError"), detail);
        // Requests sent together go out on connections of their own; a request whose connection
        // failed on a certificate that another one reported carries that certificate too.
        if (!p->tls && reply->error() == QNetworkReply::SslHandshakeFailedError) {
            const auto seen = _lastTlsFailure.constFind(originOf(reply->url()));
            if (seen != _lastTlsFailure.constEnd()) p->tls = *seen;
        }
        // The certificate is attached when the handshake failed or no status came; a fault that
        // did get an HTTP status otherwise leaves it out.
        if (p->tls && (reply->error() == QNetworkReply::SslHandshakeFailedError || status == 0)) fault.tlsFailure = p->tls;
    }
    logger().debug(QStringLiteral("HttpService.fault: %1 status %2 %3").arg(id).arg(fault.statusCode).arg(fault.faultDetail));
    p->token->applyFault(FaultEvent{fault, p->token});
}

QString HttpService::thumbprintOf(const QSslCertificate& certificate) {
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha1).toHex().toUpper());
}

void HttpService::clearConnectionCache() { _manager->clearConnectionCache(); }

void HttpService::setLoginCredentialsForHost(const QString& host, int port, const QString& user, const QString& password) {
    loginCredentials().insert(hostKey(host, port), Credentials{user, password});
}

void HttpService::clearLoginCredentials() { loginCredentials().clear(); }

void HttpService::setTrustedCaCertificates(const QList<QSslCertificate>& certificates) {
    extraAuthorities() = certificates;
    // Drops the cached configuration so that the next https request builds one from the new list;
    // requests already sent keep theirs.
    tlsConfiguration().reset();
}

QList<QSslCertificate> HttpService::trustedCaCertificates() { return extraAuthorities(); }

// Names stay and values go: "?to=555&flag&&x=1#top" becomes "?to=*&*&&x=*". A part without "=" is
// hidden whole, an empty part stays empty, and only the first "=" counts, so "a=b=c" gives "a=*".
// The fragment is dropped along with the values, but an address without "?" comes back unchanged.
QString HttpService::redactedAddress(const QString& url) {
    const qsizetype q = url.indexOf(QLatin1Char('?'));
    if (q < 0) return url;
    qsizetype end = url.indexOf(QLatin1Char('#'), q);
    if (end < 0) end = url.size();
    QStringList parts = url.mid(q + 1, end - q - 1).split(QLatin1Char('&'));
    for (QString& part : parts) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        part = eq < 0 ? (part.isEmpty() ? part : QStringLiteral("*")) : part.left(eq + 1) + QLatin1Char('*');
    }
    return url.left(q + 1) + parts.join(QLatin1Char('&'));
}

} // namespace platform::net
