/*
 * Sends a wrapper's HTTP requests through one HttpService and answers each with a status event
 * carrying the request id. The constructor registers the functions and gives the service a
 * certificate check that consults this side's exception list. A request that fails on its
 * certificate also leaves a record, which the wrapper fetches by id after the fault status
 * arrives.
 */
#include "platform/ane/host/HostHttpsProxy.h"

#include "platform/net/AsyncToken.h"
#include "platform/net/HttpService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <exception>

namespace platform::ane::host {

namespace {

// When a 65th unread fault is stored, the oldest one is dropped.
constexpr int kMaxKeptFaults = 64;
// Shared by all sides in the process, so two proxies never hand out the same request id.
quint64 g_nextRequest = 1;

// Builds for example "proxy-7::200::hello". The body may itself contain "::", so a reader must
// split at the first two separators only.
QString level(const QString& id, int status, const QString& body) {
    return id + QStringLiteral("::") + QString::number(status) + QStringLiteral("::") + body;
}

QString faultBody(const net::TlsFailure& failure) {
    QJsonObject o;
    o.insert(QStringLiteral("__type"), QStringLiteral("CertificateException"));
    o.insert(QStringLiteral("Detail"), failure.errors);
    o.insert(QStringLiteral("Thumbprint"), failure.thumbprint);
    o.insert(QStringLiteral("Issuer"), failure.issuer);
    o.insert(QStringLiteral("Subject"), failure.subject);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// A missing argument reads as an empty string, which lets the functions treat absent and empty
// alike.
QString textArg(const QVariantList& args, int i) { return i < args.size() ? args[i].toString() : QString(); }

} // namespace

HostHttpsProxy::HostHttpsProxy() : _http(std::make_unique<net::HttpService>()) {
    _http->setRequestTimeout(REQUEST_TIMEOUT_SECONDS);
    // Reads the list at the time of the check, so added and removed thumbprints count without
    // setting the acceptor again. The comparison is case-sensitive, which is why entries are
    // trimmed and upper-cased before they are stored.
    _http->setCertificateAcceptor(
        [this](const QSslCertificate& presented) { return _exceptions.contains(net::HttpService::thumbprintOf(presented)); });

    addFunction(QStringLiteral("addCertificateException"), [this](const QVariantList& args) -> QVariant {
        const QString thumbprint = textArg(args, 0).trimmed().toUpper();
        if (thumbprint.isEmpty()) return QStringLiteral("Error: no thumbprint");
        if (!_exceptions.contains(thumbprint)) _exceptions.append(thumbprint);
        return QStringLiteral("OK");
    });
    addFunction(QStringLiteral("removeCertificateException"), [this](const QVariantList& args) -> QVariant {
        // A connection accepted under the withdrawn thumbprint must not carry further requests.
        if (_exceptions.removeAll(textArg(args, 0).trimmed().toUpper()) > 0) _http->clearConnectionCache();
        return QStringLiteral("OK");
    });
    addFunction(QStringLiteral("resetCertificateExceptions"), [this](const QVariantList&) -> QVariant {
        if (_exceptions.isEmpty()) return QStringLiteral("OK");
        _exceptions.clear();
        _http->clearConnectionCache();
        return QStringLiteral("OK");
    });
    addFunction(QStringLiteral("getCertificateExceptions"),
                [this](const QVariantList&) -> QVariant { return _exceptions.join(QLatin1Char(',')); });
    addFunction(QStringLiteral("send"), [this](const QVariantList& args) { return send(args); });
    addFunction(QStringLiteral("certificateFault"),
                [this](const QVariantList& args) { return certificateFault(textArg(args, 0)); });
}

// Defined here because the header only forward-declares HttpService, and the unique_ptr needs the
// complete type to delete it.
HostHttpsProxy::~HostHttpsProxy() = default;

QVariant HostHttpsProxy::send(const QVariantList& args) {
    const QString url = textArg(args, 0);
    const QString verb = textArg(args, 1).isEmpty() ? QStringLiteral("GET") : textArg(args, 1);
    QJsonParseError error{};
    const QJsonDocument headers = QJsonDocument::fromJson(textArg(args, 2).toUtf8(), &error);
    // Headers are required: a missing argument is empty text and no JSON object, so a caller
    // without headers passes "{}".
    if (error.error != QJsonParseError::NoError || !headers.isObject()) return QStringLiteral("Error: headers are no JSON object");

    QMap<QString, QString> map;
    const QJsonObject o = headers.object();
    // Values become text whatever their JSON type, so the number 5 is sent as "5".
    for (auto it = o.begin(); it != o.end(); ++it) map.insert(it.key(), it.value().toVariant().toString());
    std::optional<QByteArray> body;
    // An absent or null fourth argument means no body at all, which is kept apart from an empty
    // body.
    if (args.size() > 3 && args[3].isValid() && !args[3].isNull()) body = args[3].toString().toUtf8();

    _http->setUrl(url);
    _http->setMethod(verb);
    _http->setHeaders(map);
    std::shared_ptr<net::AsyncToken> token;
    // A request refused here returns text starting with "Error:" instead of an id, uses up no
    // number and is followed by no status.
    try {
        token = _http->send(body);
    } catch (const std::exception& ex) {
        return QStringLiteral("Error: %1").arg(QString::fromUtf8(ex.what()));
    }
    const QString id = QStringLiteral("proxy-%1").arg(g_nextRequest++);
    token->addResponder({[this, id](const net::ResultEvent& e) {
                             dispatchStatusEventAsync(QStringLiteral("ResultEvent"), level(id, e.statusCode, e.result));
                         },
                         [this, id](const net::FaultEvent& e) {
                             if (e.fault.tlsFailure) {
                                 // Stored before the status goes out, so the record is there when
                                 // the wrapper reacts to it. Status 0 marks a request that got no
                                 // HTTP reply.
                                 rememberFault(id, *e.fault.tlsFailure);
                                 dispatchStatusEventAsync(QStringLiteral("FaultEvent"), level(id, 0, faultBody(*e.fault.tlsFailure)));
                                 return;
                             }
                             dispatchStatusEventAsync(QStringLiteral("FaultEvent"),
                                                      level(id, e.fault.statusCode, e.fault.content));
                         }});
    return id;
}

void HostHttpsProxy::rememberFault(const QString& id, const net::TlsFailure& failure) {
    _faults.insert(id, failure);
    _faultOrder.append(id);
    while (_faultOrder.size() > kMaxKeptFaults) _faults.remove(_faultOrder.takeFirst());
}

// Hands a record out once: a second call with the same id, or one for an evicted id, returns an
// empty string.
QVariant HostHttpsProxy::certificateFault(const QString& id) {
    if (!_faults.contains(id)) return QString(QLatin1String(""));
    const net::TlsFailure failure = _faults.take(id);
    // The order list must lose the id too, or read entries would use up places within the limit
    // and push out unread faults early.
    _faultOrder.removeAll(id);
    return faultBody(failure);
}

} // namespace platform::ane::host
