#pragma once

#include "platform/net/HttpService.h"

#include <QString>
#include <QStringList>

// The HTTP service of Android: requests go through the HTTPS proxy extension (HttpProxy). It
// also keeps the user's trusted certificate thumbprints: in memory, in the encrypted item
// "QSV_CERT_EXCEPTIONS" and, on every construction, in the extension's own list.
//
// The request time-out does not cross the bridge; it is kept here, so that a request the native
// side leaves open still ends, as a time-out fault.
class AndroidHttpService : public platform::net::HttpService {
    Q_OBJECT
public:
    static inline const QString CERT_EXCEPTIONS_ITEM = QStringLiteral("QSV_CERT_EXCEPTIONS");

    // Loads the trusted list and hands it to the extension. Throws the text of
    // "EncryptedStorageNotSupported" when the encrypted store is unsupported.
    explicit AndroidHttpService(const QString& rootUrl = QString(), const QString& destination = QString());
    ~AndroidHttpService() override;

    // Null when the proxy is not supported. Throws what the proxy throws.
    std::shared_ptr<platform::net::AsyncToken> send(const std::optional<QByteArray>& body = std::nullopt) override;

    static void storeCertificateException(const QString& thumbprint);
    static void removeAllCertificateExceptions();
    static QStringList certificateExceptions();
    // The developer reset: the trust of this run goes too, in memory and in the extension (the
    // encrypted item goes with the store's own reset).
    static void forgetCertificateExceptions();

private:
    static void loadCertificateExceptions();
    static void writeCertificateExceptions();
    static void requireStore();
};
