#pragma once

#include "platform/net/AsyncToken.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace platform::net {

// An HTTP(S) client in the shape the application expects of its runtime: a service object with
// an address, a method, a content type, a header map that stays from one request to the next,
// and a request time-out in whole seconds. send() returns a token; each request is reported to
// the token's responders exactly once, as a result (status 2xx) or as a fault.
//
// Server certificates are always verified. A TLS failure is a fault with status 0 that carries
// the refused certificate; extra certificate authorities can be trusted with
// setTrustedCaCertificates (the tests' own CA), never by ignoring errors.
class HttpService : public QObject {
    Q_OBJECT
public:
    explicit HttpService(QObject* parent = nullptr);
    // Requests still in flight are abandoned without a report.
    ~HttpService() override;

    QString url() const { return _url; }
    void setUrl(const QString& url) { _url = url; }
    QString method() const { return _method; }
    void setMethod(const QString& method) { _method = method; }
    QString contentType() const { return _contentType; }
    void setContentType(const QString& contentType) { _contentType = contentType; }
    // Seconds; 0 or less waits as long as the network stack does.
    int requestTimeout() const { return _requestTimeout; }
    void setRequestTimeout(int seconds) { _requestTimeout = seconds; }

    // The header map; it lasts from request to request until changed. A "Content-Type" entry
    // wins over contentType().
    const QMap<QString, QString>& headers() const { return _headers; }
    void setHeaders(const QMap<QString, QString>& headers) { _headers = headers; }
    void setHeader(const QString& name, const QString& value) { _headers.insert(name, value); }
    void removeHeader(const QString& name) { _headers.remove(name); }

    // Sends the current address, method and headers with body (none for nullopt). Throws
    // std::invalid_argument when the address is not an absolute http(s) address.
    virtual std::shared_ptr<AsyncToken> send(const std::optional<QByteArray>& body = std::nullopt);

    int pendingCount() const { return static_cast<int>(_pending.size()); }

    // Decides, for a server certificate that the TLS layer refused, whether this service accepts
    // it anyway; it is asked with the certificate the handshake presented. None: never.
    using CertificateAcceptor = std::function<bool(const QSslCertificate& presented)>;
    void setCertificateAcceptor(CertificateAcceptor acceptor) { _acceptor = std::move(acceptor); }
    // Closes idle connections, so that the next request goes through a new TLS handshake (and
    // the acceptor is asked again).
    void clearConnectionCache();
    // The thumbprint a TlsFailure names for a certificate: SHA-1 of its DER form, upper-case hex.
    static QString thumbprintOf(const QSslCertificate& certificate);
    // Abandons every request in flight without reporting it.
    void cancelAll();

    // The user name and password given to a server of host:port that asks for credentials,
    // for every service of the process (the runtime's default login credentials).
    static void setLoginCredentialsForHost(const QString& host, int port, const QString& user,
                                           const QString& password);
    static void clearLoginCredentials();

    // Authorities trusted in place of the system's roots while the list is not empty (the tests'
    // own CA), for every service of the process; an empty list brings the system's roots back.
    static void setTrustedCaCertificates(const QList<QSslCertificate>& certificates);
    static QList<QSslCertificate> trustedCaCertificates();

    // An address fit for a log line: every query value is replaced by "*", since a query can
    // carry dialled digits or codes.
    static QString redactedAddress(const QString& url);

private:
    struct Pending;
    void onTimeout(QNetworkReply* reply);
    void finish(QNetworkReply* reply);

    QString _url;
    QString _method = QStringLiteral("GET");
    QString _contentType = QStringLiteral("application/x-www-form-urlencoded");
    int _requestTimeout = 0;
    QMap<QString, QString> _headers;
    QNetworkAccessManager* _manager;
    QHash<QNetworkReply*, std::shared_ptr<Pending>> _pending;
    CertificateAcceptor _acceptor;
    QHash<QString, TlsFailure> _lastTlsFailure;  // by origin
};

} // namespace platform::net
