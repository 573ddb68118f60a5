/*
 * Sends requests and reports each outcome through the token that Send returned. Send has sendOn
 * set up and use the primary transport, then files the token in _tokens under the message id.
 * onResult and onFault take it out by that id and pass the outcome on through applyResult or
 * applyFault. A fault may instead file the same token again, under the id of a retry on the
 * secondary transport.
 */
#include "WcfClient.h"

#include "WCF.h"
#include "httpProxy/AndroidHttpService.h"
#include "httpProxy/HttpProxy.h"
#include "logging/LogHelper.h"
#include "platform/net/HttpService.h"
#include "platform/runtime/Clock.h"
#include "util/Base64.h"

#include <QLocale>
#include <exception>
#include <stdexcept>

using platform::net::FaultEvent;
using platform::net::HttpService;
using platform::net::ResultEvent;

namespace {

const QString kOverride = QStringLiteral("X-HTTP-Method-Override");

// The first of the device's preferred languages, as the server expects it in "Culture".
QString preferredLanguage() { return QLocale::system().uiLanguages().value(0); }

// On Android the requests travel through the HTTPS proxy extension. Should the extension be
// missing, the platform's own client carries them rather than none at all.
std::unique_ptr<HttpService> makeProxyOrPlain() {
    if (HttpProxy::isSupported()) {
        try {
            // Called only so that an exception from it surfaces inside this try; control then
            // falls through to the plain client below.
            HttpProxy::Instance();
            return std::make_unique<AndroidHttpService>();
        } catch (const std::exception& ex) {
            LogHelper::error(QStringLiteral("WcfClient: the HTTPS proxy cannot be used - {0}"), QString::fromUtf8(ex.what()));
        }
    }
    return std::make_unique<HttpService>();
}

std::unique_ptr<HttpService> makeTransport(int timeoutSeconds) {
    auto transport = makeProxyOrPlain();
    transport->setRequestTimeout(timeoutSeconds);
    transport->setContentType(QStringLiteral("application/json"));
    return transport;
}

} // namespace

WcfClient::WcfClient(QString primary, QString secondary, const QString& port, int timeoutSeconds)
    : primaryHost(std::move(primary)),
      secondaryHost(std::move(secondary)),
      _port(port.trimmed().toInt()),
      _timeoutSeconds(timeoutSeconds),
      _primary(makeTransport(timeoutSeconds)),
      _secondary(makeTransport(timeoutSeconds)) {}

// Defined here because deleting through unique_ptr needs the complete HttpService, which the
// header only forward-declares.
WcfClient::~WcfClient() = default;

void WcfClient::setCredentials(const QString& userName, const QString& password) {
    const QString value = QStringLiteral("Basic ") + Base64::encode((userName + QLatin1Char(':') + password).toUtf8());
    _primary->setHeaders({{QStringLiteral("Authorization"), value}});
    _secondary->setHeaders({{QStringLiteral("Authorization"), value}});
}

QString WcfClient::absoluteUrl(const QString& host, const QString& relativeUrl) const {
    // One arg call fills all three places, so text inside a value, such as the %20 of an escaped
    // space, is not itself replaced. The slash is added here; relativeUrl comes without one.
    return QStringLiteral("https://%1:%2/%3").arg(host, QString::number(_port), relativeUrl);
}

std::shared_ptr<WcfAsyncToken> WcfClient::Send(const QString& relativeUrl, const QString& verb,
                                               const std::optional<QByteArray>& body, const QString& contentType) {
    try {
        const QString primaryUrl = absoluteUrl(primaryHost, relativeUrl);
        const auto request = sendOn(*_primary, primaryUrl, verb, body, contentType);
        auto token = std::make_shared<WcfAsyncToken>(request->message());
        token->primaryUrl = primaryUrl;
        if (!secondaryHost.isEmpty()) token->fallbackUrl = absoluteUrl(secondaryHost, relativeUrl);
        token->data = body;
        token->verb = verb;
        token->contentType = contentType;
        // Filed after the send, so the outcome must arrive later: one delivered inside sendOn
        // would find no token and be dropped.
        _tokens.insert(request->message().messageId, token);
        return token;
    } catch (const std::exception& ex) {
        LogHelper::error(QStringLiteral("WcfClient.Send: error sending {0} - {1}"),
                         HttpService::redactedAddress(relativeUrl), QString::fromUtf8(ex.what()));
    } catch (...) {
        LogHelper::error(QStringLiteral("WcfClient.Send: error sending {0}"), HttpService::redactedAddress(relativeUrl));
    }
    return nullptr;
}

std::shared_ptr<platform::net::AsyncToken> WcfClient::sendOn(HttpService& transport, const QString& url,
                                                              const QString& verb, const std::optional<QByteArray>& body,
                                                              const QString& contentType) {
    try {
        transport.setUrl(url);
        transport.setMethod(verb);
        transport.setContentType(contentType);
        // PUT and DELETE travel as POST with the real verb in the override header. The transport
        // keeps its headers between requests, so other verbs must remove it, or a GET after a
        // DELETE would still say DELETE.
        if (verb == QLatin1String("PUT") || verb == QLatin1String("DELETE")) {
            transport.setHeader(kOverride, verb);
            transport.setMethod(QStringLiteral("POST"));
        } else {
            transport.removeHeader(kOverride);
        }
        // Once set, these two keep their last value on this transport until a new client is built.
        const WCF& wcf = WCF::Instance();
        if (!wcf.UserID().isEmpty()) transport.setHeader(QStringLiteral("UserID"), wcf.UserID());
        if (!wcf.SessionID().isEmpty()) transport.setHeader(QStringLiteral("SessionID"), wcf.SessionID());
        transport.setHeader(QStringLiteral("Culture"), preferredLanguage());
        transport.setHeader(QStringLiteral("Content-Type"), contentType);
    } catch (const std::exception& ex) {
        LogHelper::error(QStringLiteral("WcfClient.sendOn: error setting up the request - {0}"), QString::fromUtf8(ex.what()));
    }
    auto request = transport.send(body);
    // Throwing sends both callers down their catch path: Send returns null, and onFault passes on
    // the first attempt's fault.
    if (!request) throw std::runtime_error("the transport sent nothing");
    request->addResponder({[this](const ResultEvent& e) { onResult(e); }, [this](const FaultEvent& e) { onFault(e); }});
    return request;
}

bool WcfClient::isLate(const WcfAsyncToken& token) const {
    // The time-out plus two seconds of grace: 10 seconds give 12000 ms, so an answer after exactly
    // 12000 ms still counts and one after 12001 is late.
    const qint64 limit = qint64(_timeoutSeconds) * 1000 + 2000;
    return platform::Clock::elapsedMs() - token.started > limit;
}

void WcfClient::onResult(const ResultEvent& event) {
    const QString id = event.token ? event.token->message().messageId : QString();
    // take removes the token as it finds it, so a second outcome for the same message ends below.
    // So does an event without a token, whose id is null.
    const auto token = _tokens.take(id);
    if (!token) {
        LogHelper::info(QStringLiteral("WcfClient.onResult: no request is waiting for message {0}"), id);
        return;
    }
    // Set before the late check, since even a late reply shows that the server answered.
    WCF::Instance().setHasBeenConnected(true);
    if (isLate(*token)) {
        LogHelper::info(QStringLiteral("WcfClient.onResult: reply to {0} came after the time-out and is dropped"),
                        HttpService::redactedAddress(token->primaryUrl));
        return;
    }
    token->applyResult(event);
}

void WcfClient::onFault(const FaultEvent& event) {
    const QString id = event.token ? event.token->message().messageId : QString();
    const auto token = _tokens.take(id);
    if (!token) {
        LogHelper::info(QStringLiteral("WcfClient.onFault: no request is waiting for message {0}"), id);
        return;
    }
    if (isLate(*token)) {
        LogHelper::info(QStringLiteral("WcfClient.onFault: fault of {0} came after the time-out and is dropped"),
                        HttpService::redactedAddress(token->primaryUrl));
        return;
    }
    // Asked before the retry, so that a fault taken there is not also sent to the other host.
    if (WCF::HandleError(event, true)) return;  // a certificate trust prompt has taken it

    const int status = event.statusCode();
    // After a 404 or 500, for example, the host did answer, so the fault goes straight to the
    // caller.
    const bool unreachable = status == 0 || status == 502 || status == 504 || status == 520;
    if (!token->fallbackUrl.isEmpty() && !token->hasTriedFallback && unreachable) {
        // Set before sending: if the retry fails with 502 too, that fault goes to the caller
        // instead of starting another retry.
        token->hasTriedFallback = true;
        // Gives the retry a full limit of its own. With a 10 second time-out, a first attempt that
        // failed after 9 seconds would otherwise leave it only 3.
        token->started = platform::Clock::elapsedMs();
        try {
            const auto retry = sendOn(*_secondary, token->fallbackUrl, token->verb, token->data, token->contentType);
            // The retry has its own message id, so the token is filed under that one; the caller's
            // responders stay attached to it.
            _tokens.insert(retry->message().messageId, token);
            LogHelper::info(QStringLiteral("WcfClient.onFault: status {0} from {1}, trying {2}"), status,
                            HttpService::redactedAddress(token->primaryUrl),
                            HttpService::redactedAddress(token->fallbackUrl));
            return;
        } catch (const std::exception& ex) {
            // The retry could not even leave: the caller hears the first attempt's fault.
            LogHelper::error(QStringLiteral("WcfClient.onFault: error sending the retry - {0}"), QString::fromUtf8(ex.what()));
        }
    }
    token->applyFault(event);
}
