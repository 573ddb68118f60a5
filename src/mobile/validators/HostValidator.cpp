#include "validators/HostValidator.h"

#include "platform/ui/ResourceManager.h"

#include <QUrl>

namespace {
// The longest host name DNS carries, in its ASCII form.
constexpr int MAX_HOST_LENGTH = 253;
}

bool HostValidator::isValidHost(const QString& text) {
    const QString host = text.trimmed();
    if (host.isEmpty() || host.size() > MAX_HOST_LENGTH + 2) return false;
    const QUrl url(QStringLiteral("https://") + host + QStringLiteral("/"), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.port() != -1 || !url.userInfo().isEmpty() ||
        url.path() != QStringLiteral("/") || url.hasQuery() || url.hasFragment())
        return false;
    // What is written must be the host itself, not something the parser made of it (an authority
    // that ends in a bare colon, say). Names are compared in their ASCII form, since the parser
    // shows an internationalised name in either form.
    const QString written = url.host(QUrl::FullyDecoded);
    if (host.startsWith(QLatin1Char('[')))
        return host.compare(QLatin1Char('[') + written + QLatin1Char(']'), Qt::CaseInsensitive) == 0;
    const QByteArray ace = QUrl::toAce(host);
    return !ace.isEmpty() && ace.size() <= MAX_HOST_LENGTH &&
           QString::fromLatin1(ace).compare(QString::fromLatin1(QUrl::toAce(written)), Qt::CaseInsensitive) == 0;
}

QList<ValidationResult> HostValidator::doValidation(const QVariant& value) {
    const QString text = value.isNull() ? QString() : value.toString().trimmed();
    QList<ValidationResult> results = validateRequired(text);
    if (!results.isEmpty() || text.isEmpty() || isValidHost(text)) return results;
    const QString code = QString::fromLatin1(INVALID_HOST);
    return {ValidationResult(true, QString(), code, platform::ResourceManager::Instance().getString(QStringLiteral("resources"), code))};
}
