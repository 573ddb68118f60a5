#pragma once

#include "dto/ClientException.h"

// The fault of a server certificate that the device does not trust, with what the trust prompt
// shows of it. Made only from the transport's own TLS failure.
struct CertificateException : public ClientException {
    Q_GADGET
    Q_PROPERTY(QString Thumbprint MEMBER Thumbprint)
    Q_PROPERTY(QString Issuer MEMBER Issuer)
    Q_PROPERTY(QString Subject MEMBER Subject)

public:
    CertificateException() { __type = QString::fromLatin1(CERTIFICATE_EXCEPTION); }

    bool isCertificateException() const override { return true; }

    QString Thumbprint;
    QString Issuer;
    QString Subject;
};
