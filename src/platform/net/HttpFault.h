#pragma once

#include <QString>
#include <optional>

namespace platform::net {

// The peer certificate that the TLS layer refused, as the trust prompt shows it.
struct TlsFailure {
    QString thumbprint;  // SHA-1 of the DER form, upper-case hexadecimal
    QString issuer;      // "CN=...,O=..." in the certificate's attribute order
    QString subject;
    QString errors;      // the TLS layer's reasons, joined by "; "
};

// A request that did not end with a success status. statusCode is 0 when no HTTP status was
// received (refused connection, TLS failure, time-out); content is the reply text, possibly empty.
struct HttpFault {
    int statusCode = 0;
    QString content;
    QString faultDetail;
    // Set only from the transport's own TLS handshake, never from anything a server sent.
    std::optional<TlsFailure> tlsFailure;

    static constexpr const char* TIMEOUT_MARK = "RequestTimeout";
    bool isTimeout() const { return faultDetail.contains(QLatin1String(TIMEOUT_MARK)); }
};

} // namespace platform::net
