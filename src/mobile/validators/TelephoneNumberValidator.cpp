/*
 * Checks trimmed text in two stages: the required check first, then a length and character test
 * that yields one error.
 */
#include "validators/TelephoneNumberValidator.h"

#include "platform/ui/ResourceManager.h"

namespace {

// Takes ASCII digits only; QChar::isDigit would also let through the digits of other scripts.
bool isDialChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || u == u' ' || u == u'-' || u == u'+' || u == u'*' || u == u'#' ||
           u == u',';
}

} // namespace

QList<ValidationResult> TelephoneNumberValidator::doValidation(const QVariant& value) {
    // A null value is no text at all, not the word "null".
    const QString text = value.isNull() ? QString(QLatin1String("")) : value.toString().trimmed();

    QList<ValidationResult> results = validateRequired(text);
    if (!results.isEmpty()) return results;
    // Reached with empty text only when required is off; the length test below would refuse an
    // optional blank field.
    if (text.isEmpty()) return {};

    // Every character left after trimming counts, so "+ 1" is long enough.
    bool valid = text.size() >= 3;
    for (QChar c : text) {
        if (!valid) break;
        valid = isDialChar(c);
    }
    if (valid) return {};
    const QString code = QString::fromLatin1(INVALID_DIGITS);
    return {ValidationResult(true, QString(), code,
                             platform::ResourceManager::Instance().getString(QStringLiteral("resources"), code))};
}
