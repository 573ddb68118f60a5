#pragma once

#include <QObject>
#include <QString>

// A server fault turned into the text to show (Detail). Its kind CertificateException reports a
// server certificate that the device does not trust.
struct ClientException {
    Q_GADGET
    Q_PROPERTY(QString __type MEMBER __type)
    Q_PROPERTY(QString Detail MEMBER Detail)

public:
    static constexpr const char CERTIFICATE_EXCEPTION[] = "CertificateException";

    ClientException() = default;
    ClientException(const ClientException&) = default;
    ClientException& operator=(const ClientException&) = default;
    virtual ~ClientException() = default;

    // True only for the kind that the transport's own TLS failure produces.
    virtual bool isCertificateException() const { return false; }

    QString __type;  // the server's type discriminator; null for texts made from a status, XML or "ErrorMessage"
    QString Detail;
};
