#pragma once

#include "platform/events/EventDispatcher.h"
#include "platform/net/AsyncToken.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>

namespace platform::ane {
class ExtensionContext;
class StatusEvent;
}

// The wrapper of the HTTPS proxy native extension, which carries the REST client's requests on
// Android. Every native reply is tested: none is the error "Unknown HttpProxy error", one that
// contains "Error" is an error with that text. Each request is outstanding from send until the
// extension's one status notification for its id.
//
// Where the proxy is not supported (isSupported false) the instance holds no context: every
// operation does nothing and send returns no token.
class HttpProxy : public platform::EventDispatcher {
public:
    static inline const QString EXTENSION_ID = QStringLiteral("com.veltro.httpProxy");

    // Throws "Unable to create HttpProxy native extension!" when the extension cannot be reached.
    static HttpProxy& Instance();
    static bool isSupported();
    // Forgets the instance (and disposes its context), as a new process would. Tests only.
    static void resetInstance();

    void addCertificateException(const QString& thumbprint);
    void removeCertificateException(const QString& thumbprint);
    void resetCertificateExceptions();
    QString getCertificateExceptions();

    // headers: a "Content-Type" is added ("application/json") when missing, in the caller's map.
    std::shared_ptr<platform::net::AsyncToken> send(const QString& url, const QString& verb,
                                                    QMap<QString, QString>& headers,
                                                    const std::optional<QByteArray>& data = std::nullopt);
    // Ends an outstanding request as a time-out fault (detail "RequestTimeout"); its completion,
    // should it still come, is ignored. Nothing happens for an id that is not outstanding.
    void expire(const QString& requestId, int timeoutSeconds);

    int outstandingCount() const { return int(tokenList.size()); }

    ~HttpProxy() override;

private:
    explicit HttpProxy(std::shared_ptr<platform::ane::ExtensionContext> context);

    QString call(const QString& function, const QVariantList& args);
    void requireContext() const;
    void onStatus(const platform::ane::StatusEvent& event);

    std::shared_ptr<platform::ane::ExtensionContext> extContext;
    QHash<QString, std::shared_ptr<platform::net::AsyncToken>> tokenList;
};
