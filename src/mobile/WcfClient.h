#pragma once

#include "WcfAsyncToken.h"
#include "platform/net/FaultEvent.h"
#include "platform/net/ResultEvent.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>

namespace platform::net {
class HttpService;
}

// The HTTP layer of WCF: builds the absolute address on the active host, sets the headers,
// sends through one transport per host role, hands each outcome to the token's responders,
// drops replies that come too late, and sends a request once more to the other host when the
// first host could not be reached (status 0, 502, 504, 520).
class WcfClient {
public:
    // timeoutSeconds: the request time-out, read from the preferences when the client is built.
    WcfClient(QString primaryHost, QString secondaryHost = QString(), const QString& port = QStringLiteral("8185"),
              int timeoutSeconds = 10);
    ~WcfClient();
    WcfClient(const WcfClient&) = delete;
    WcfClient& operator=(const WcfClient&) = delete;

    // Whether clients built from now on send through the HTTPS proxy extension where it is
    // supported (Android). The application turns it on at start-up, once the extension's
    // native side is registered; off, the platform's own client carries every request.
    static void setUseHttpsProxy(bool use);

    QString primaryHost;    // host of each first attempt
    QString secondaryHost;  // host of the one retry; none when empty

    // "Authorization: Basic ..." on both transports, replacing everything else in their header maps.
    void setCredentials(const QString& userName, const QString& password);

    // Null when the request could not be handed to the transport (logged).
    std::shared_ptr<WcfAsyncToken> Send(const QString& relativeUrl, const QString& verb = QStringLiteral("GET"),
                                        const std::optional<QByteArray>& body = std::nullopt,
                                        const QString& contentType = QStringLiteral("application/json"));

    int port() const { return _port; }
    int timeoutSeconds() const { return _timeoutSeconds; }
    // Requests whose outcome is still awaited.
    int pendingCount() const { return int(_tokens.size()); }
    // The absolute address of a relative one on host.
    QString absoluteUrl(const QString& host, const QString& relativeUrl) const;

    platform::net::HttpService& primaryTransport() { return *_primary; }
    platform::net::HttpService& secondaryTransport() { return *_secondary; }

private:
    std::shared_ptr<platform::net::AsyncToken> sendOn(platform::net::HttpService& transport, const QString& url,
                                                      const QString& verb, const std::optional<QByteArray>& body,
                                                      const QString& contentType);
    void onResult(const platform::net::ResultEvent& event);
    void onFault(const platform::net::FaultEvent& event);
    bool isLate(const WcfAsyncToken& token) const;

    int _port;
    int _timeoutSeconds;
    std::unique_ptr<platform::net::HttpService> _primary;
    std::unique_ptr<platform::net::HttpService> _secondary;
    QHash<QString, std::shared_ptr<WcfAsyncToken>> _tokens;
    // A request handed to the HTTPS proxy outlives this client (the proxy is one for the
    // process); its answer must not reach a client that initialise has since replaced.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
