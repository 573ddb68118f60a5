/*
 * Passes requests and certificate exceptions to the native extension and matches its asynchronous
 * answers to the callers' tokens. send makes the native call, which returns a request id, and
 * files a token under that id in tokenList. The token leaves the list either in onStatus, when the
 * extension reports a result or fault, or in expire, when the time is up. Whichever comes first
 * takes the token, so a request is completed at most once.
 */
#include "HttpProxy.h"

#include "logging/LogHelper.h"
#include "platform/ane/ExtensionContext.h"
#include "platform/ane/InvalidContextError.h"
#include "platform/ane/StatusEvent.h"
#include "platform/net/HttpFault.h"
#include "platform/runtime/PlatformProfile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

using platform::net::AsyncToken;
using platform::net::FaultEvent;
using platform::net::HttpFault;
using platform::net::ResultEvent;

namespace {

// A slot rather than a plain static object, so that resetInstance can empty it and the next
// Instance call builds a new proxy.
std::unique_ptr<HttpProxy>& instanceSlot() {
    static std::unique_ptr<HttpProxy> slot;
    return slot;
}

} // namespace

HttpProxy& HttpProxy::Instance() {
    auto& slot = instanceSlot();
    if (!slot) {
        std::shared_ptr<platform::ane::ExtensionContext> context;
        if (isSupported()) {
            // A throw here leaves the slot empty, so the next call to Instance tries to create the
            // context again.
            context = platform::ane::ExtensionContext::createExtensionContext(EXTENSION_ID, QString());
            if (!context) throw std::runtime_error("Unable to create HttpProxy native extension!");
        }
        slot.reset(new HttpProxy(std::move(context)));
    }
    return *slot;
}

bool HttpProxy::isSupported() { return platform::PlatformProfile::isAndroid(); }

void HttpProxy::resetInstance() { instanceSlot().reset(); }

HttpProxy::HttpProxy(std::shared_ptr<platform::ane::ExtensionContext> context) : extContext(std::move(context)) {
    if (extContext)
        extContext->addEventListener(platform::ane::StatusEvent::STATUS, [this](platform::Event& e) {
            onStatus(static_cast<const platform::ane::StatusEvent&>(e));
        });
}

HttpProxy::~HttpProxy() {
    if (extContext) extContext->dispose();
}

// Callers return early when there is no context at all, so in practice this reports one that has
// been disposed.
void HttpProxy::requireContext() const {
    if (!extContext || extContext->isDisposed()) throw platform::ane::InvalidContextError("HttpProxy: invalid extension context");
}

// Turns the extension's text replies into exceptions. The test for "Error" is case-sensitive and
// looks anywhere in the text, so even a reply that only mentions the word is thrown, with its
// whole text as the message.
QString HttpProxy::call(const QString& function, const QVariantList& args) {
    const QVariant reply = extContext->call(function, args);
    if (!reply.isValid() || reply.isNull()) throw std::runtime_error("Unknown HttpProxy error");
    const QString text = reply.toString();
    if (text.contains(QLatin1String("Error"))) throw std::runtime_error(text.toStdString());
    return text;
}

void HttpProxy::addCertificateException(const QString& thumbprint) {
    if (!extContext) return;
    requireContext();
    call(QStringLiteral("addCertificateException"), {thumbprint});
}

void HttpProxy::removeCertificateException(const QString& thumbprint) {
    if (!extContext) return;
    requireContext();
    call(QStringLiteral("removeCertificateException"), {thumbprint});
}

void HttpProxy::resetCertificateExceptions() {
    if (!extContext) return;
    requireContext();
    call(QStringLiteral("resetCertificateExceptions"), {});
}

QString HttpProxy::getCertificateExceptions() {
    if (!extContext) return QString();
    requireContext();
    return call(QStringLiteral("getCertificateExceptions"), {});
}

std::shared_ptr<AsyncToken> HttpProxy::send(const QString& url, const QString& verb, QMap<QString, QString>& headers,
                                            const std::optional<QByteArray>& data) {
    // Unlike the certificate methods, a disposed context gives a null token here, not an
    // exception.
    if (!extContext || extContext->isDisposed()) return nullptr;
    if (headers.value(QStringLiteral("Content-Type")).isEmpty())
        headers.insert(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    QJsonObject o;
    for (auto it = headers.constBegin(); it != headers.constEnd(); ++it) o.insert(it.key(), it.value());
    const QString json = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    // No body crosses as an invalid QVariant, which keeps it distinct from an empty body, sent as
    // an empty string.
    const QVariant body = data ? QVariant(QString::fromUtf8(*data)) : QVariant();
    const QString id = call(QStringLiteral("send"), {url, verb, json, body});
    // Filing a second token under the same id would replace the first, whose caller would then
    // never get an answer.
    if (tokenList.contains(id)) throw std::runtime_error("HttpProxy: the extension gave a request id that is in use");
    auto token = std::make_shared<AsyncToken>(platform::net::HttpMessage{id, url, verb, headers});
    tokenList.insert(id, token);
    return token;
}

void HttpProxy::expire(const QString& requestId, int timeoutSeconds) {
    // Taken out before the fault is applied, so the request is no longer outstanding while the
    // token's handlers run.
    const auto token = tokenList.take(requestId);
    if (!token) return;
    HttpFault fault;
    fault.statusCode = 0;
    fault.faultDetail = QStringLiteral("%1: no reply within %2 s").arg(QLatin1String(HttpFault::TIMEOUT_MARK)).arg(timeoutSeconds);
    token->applyFault(FaultEvent{fault, token});
}

// Splits level at its first two "::" into id, status and body; later separators belong to the
// body. For "12::404::a::b", first is 2 and second is 7, giving id 12, status 404 and body "a::b".
// With fewer than two separators the status is 0 and the body empty; a status that is not a number
// also becomes 0.
void HttpProxy::onStatus(const platform::ane::StatusEvent& event) {
    const bool result = event.code() == QLatin1String("ResultEvent");
    if (!result && event.code() != QLatin1String("FaultEvent")) return;
    const QString& level = event.level();
    const qsizetype first = level.indexOf(QLatin1String("::"));
    const qsizetype second = first < 0 ? -1 : level.indexOf(QLatin1String("::"), first + 2);
    const QString id = first < 0 ? level : level.left(first);
    bool ok = false;
    const int status = second < 0 ? 0 : level.mid(first + 2, second - first - 2).toInt(&ok);
    const QString body = second < 0 ? QString() : level.mid(second + 2);

    const auto token = tokenList.take(id);
    if (!token) return;  // not outstanding: a late or repeated completion
    if (result) {
        token->applyResult(ResultEvent{body, ok ? status : 0, token});
        return;
    }
    HttpFault fault;
    fault.statusCode = ok ? status : 0;
    fault.content = body;
    // A certificate fault counts only when the native side itself refused the certificate the
    // handshake presented; a body that merely claims one stays an ordinary fault.
    const QVariant seen = extContext && !extContext->isDisposed()
                              ? extContext->call(QStringLiteral("certificateFault"), {id})
                              : QVariant();
    // The reply comes straight from the context, not through call, so an absent one does not
    // throw: it becomes empty text, which parses to no object, and the fault goes out without
    // tlsFailure.
    const QJsonDocument doc = QJsonDocument::fromJson(seen.toString().toUtf8());
    if (doc.isObject()) {
        const QJsonObject o = doc.object();
        platform::net::TlsFailure tls;
        tls.thumbprint = o.value(QLatin1String("Thumbprint")).toString();
        tls.issuer = o.value(QLatin1String("Issuer")).toString();
        tls.subject = o.value(QLatin1String("Subject")).toString();
        tls.errors = o.value(QLatin1String("Detail")).toString();
        // Without a thumbprint there is nothing to identify the certificate by, so the fault stays
        // an ordinary one.
        if (!tls.thumbprint.isEmpty()) fault.tlsFailure = tls;
    }
    token->applyFault(FaultEvent{fault, token});
}
