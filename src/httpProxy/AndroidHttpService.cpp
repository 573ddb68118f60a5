/*
 * Sends REST requests through HttpProxy and keeps one process-wide list of accepted certificate
 * thumbprints in step with the encrypted store and the extension. Constructing a service loads the
 * stored list into memory and hands it to the proxy when the two differ. The static methods later
 * change these copies without needing an instance. A sent request can get a timer, which ends it
 * through HttpProxy::expire if no reply has come.
 */
#include "AndroidHttpService.h"

#include "HttpProxy.h"
#include "logging/LogHelper.h"
#include "platform/runtime/Timer.h"
#include "platform/storage/EncryptedLocalStore.h"
#include "platform/storage/ObjectSerializer.h"
#include "platform/ui/ResourceManager.h"

#include <exception>
#include <stdexcept>

namespace {

// One list for the whole process; callers change it through the returned reference.
QStringList& certExceptions() {
    static QStringList list;
    return list;
}

} // namespace

AndroidHttpService::AndroidHttpService(const QString& rootUrl, const QString& destination) {
    Q_UNUSED(destination);
    if (!rootUrl.isEmpty()) setUrl(rootUrl);
    loadCertificateExceptions();
}

AndroidHttpService::~AndroidHttpService() = default;

void AndroidHttpService::requireStore() {
    if (!platform::EncryptedLocalStore::isSupported())
        throw std::runtime_error(platform::ResourceManager::Instance()
                                     .getString(QStringLiteral("resources"), QStringLiteral("EncryptedStorageNotSupported"))
                                     .toStdString());
}

void AndroidHttpService::loadCertificateExceptions() {
    requireStore();
    const QByteArray bytes = platform::EncryptedLocalStore::getItem(CERT_EXCEPTIONS_ITEM);
    // With no stored item the list already in memory stays, and is still compared with the proxy's
    // below.
    if (!bytes.isNull()) {
        const QVariant stored = platform::ObjectSerializer::readObject(bytes);
        if (stored.canConvert<QStringList>()) {
            // Empty and repeated entries are dropped and the order is kept: A, "", A, B becomes A,
            // B.
            QStringList list;
            for (const QString& t : stored.toStringList())
                if (!t.isEmpty() && !list.contains(t)) list.append(t);
            certExceptions() = list;
        } else {
            LogHelper::error(QStringLiteral("AndroidHttpService.loadCertificateExceptions: the stored list cannot be read"));
        }
    }
    LogHelper::info(QStringLiteral("AndroidHttpService.loadCertificateExceptions: {0} certificate exception(s)"),
                    int(certExceptions().size()));
    if (!HttpProxy::isSupported()) return;
    // The lists are compared as comma-joined text, so the same thumbprints in another order count
    // as different.
    HttpProxy& proxy = HttpProxy::Instance();
    // Already the same list: left alone, since a reset closes the connections in use.
    if (proxy.getCertificateExceptions() == certExceptions().join(QLatin1Char(','))) return;
    proxy.resetCertificateExceptions();
    for (const QString& t : certExceptions()) proxy.addCertificateException(t);
}

// A failed write is only logged; the callers carry on with the list in memory.
void AndroidHttpService::writeCertificateExceptions() {
    if (!platform::EncryptedLocalStore::setItem(CERT_EXCEPTIONS_ITEM,
                                                platform::ObjectSerializer::writeObject(QVariant(certExceptions()))))
        LogHelper::error(QStringLiteral("AndroidHttpService: the certificate exceptions could not be stored"));
}

void AndroidHttpService::storeCertificateException(const QString& thumbprint) {
    if (!certExceptions().contains(thumbprint)) certExceptions().append(thumbprint);
    requireStore();
    writeCertificateExceptions();
    HttpProxy::Instance().addCertificateException(thumbprint);
}

void AndroidHttpService::removeAllCertificateExceptions() {
    // The proxy goes first: if it throws, the list in memory and the stored item stay as they
    // were.
    HttpProxy::Instance().resetCertificateExceptions();
    certExceptions().clear();
    requireStore();
    writeCertificateExceptions();
}

QStringList AndroidHttpService::certificateExceptions() { return certExceptions(); }

void AndroidHttpService::forgetCertificateExceptions() {
    // Cleared before the proxy is asked, so memory is empty even when the extension cannot be
    // reached.
    certExceptions().clear();
    if (!HttpProxy::isSupported()) return;
    try {
        HttpProxy::Instance().resetCertificateExceptions();
    } catch (const std::exception& ex) {
        // No extension: nothing is trusted there either.
        LogHelper::info(QStringLiteral("AndroidHttpService.forgetCertificateExceptions: {0}"), QString::fromUtf8(ex.what()));
    }
}

std::shared_ptr<platform::net::AsyncToken> AndroidHttpService::send(const std::optional<QByteArray>& body) {
    QMap<QString, QString> h = headers();
    auto token = HttpProxy::Instance().send(url(), method().isEmpty() ? QStringLiteral("GET") : method().toUpper(), h, body);
    // The proxy may have added a Content-Type to h; this copies it back into the service's own
    // headers.
    setHeaders(h);
    if (token && requestTimeout() > 0) {
        const QString id = token->message().messageId;
        const int seconds = requestTimeout();
        // The timer holds the id, not the token: a finished request has left the proxy's list, so
        // expire then does nothing. A time-out of 30 fires after 30000 ms.
        platform::Timer::singleShot(seconds * 1000, this, [id, seconds] { HttpProxy::Instance().expire(id, seconds); });
    }
    return token;
}
