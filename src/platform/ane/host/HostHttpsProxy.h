#pragma once

#include "platform/ane/NativeSide.h"
#include "platform/net/HttpFault.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

namespace platform::net {
class HttpService;
}

namespace platform::ane::host {

// The HTTPS proxy's native side on this machine: requests go out through the platform's HTTP
// client with verified TLS. A server certificate the system does not trust is accepted only when
// the thumbprint of the certificate the handshake presented is on this side's exception list;
// otherwise the request ends as a fault whose body is the certificate fault record, and the
// certificate the TLS layer saw is kept under the request id so that the wrapper can read it
// from here (certificateFault) instead of trusting a reply body.
//
// Functions: addCertificateException(thumbprint), removeCertificateException(thumbprint),
// resetCertificateExceptions(), getCertificateExceptions() -> "A,B,..." (empty when none),
// send(url, verb, headersJson, data) -> request id, certificateFault(id) -> JSON or "".
// Each send ends with one status "ResultEvent" or "FaultEvent", level "id::status::body".
class HostHttpsProxy : public NativeSide {
public:
    static inline const QString ExtensionId = QStringLiteral("com.veltro.httpProxy");
    // How long a request may stay open on this side.
    static constexpr int REQUEST_TIMEOUT_SECONDS = 60;

    HostHttpsProxy();
    ~HostHttpsProxy() override;

    const QStringList& exceptions() const { return _exceptions; }

private:
    QVariant send(const QVariantList& args);
    QVariant certificateFault(const QString& id);
    void rememberFault(const QString& id, const net::TlsFailure& failure);

    QStringList _exceptions;
    std::unique_ptr<net::HttpService> _http;
    // Certificate faults by request id, oldest first; bounded, read once.
    QHash<QString, net::TlsFailure> _faults;
    QStringList _faultOrder;
};

} // namespace platform::ane::host
