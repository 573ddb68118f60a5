/*
 * Turns typed text into a positive finite number; validation fails exactly when that conversion
 * yields none, so the two cannot disagree.
 */
#include "validators/LogSizeValidator.h"

#include "platform/ui/ResourceManager.h"

#include <QRegularExpression>
#include <cmath>

std::optional<double> LogSizeValidator::parse(const QString& text) {
    static const QRegularExpression plain(QStringLiteral("^\\s*([0-9]+(\\.[0-9]*)?|\\.[0-9]+)\\s*$"));
    if (!plain.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const double n = text.trimmed().toDouble(&ok);
    // "0.0" fits the pattern and is refused here, as is a run of digits too long for a double.
    if (!ok || !std::isfinite(n) || n <= 0) return std::nullopt;
    return n;
}

QList<ValidationResult> LogSizeValidator::doValidation(const QVariant& value) {
    if (parse(value.isNull() ? QString() : value.toString())) return {};
    const QString code = QString::fromLatin1(INVALID_LOG_SIZE);
    return {ValidationResult(true, QString(), code,
                             platform::ResourceManager::Instance().getString(QStringLiteral("resources"), code))};
}
