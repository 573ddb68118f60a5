/*
 * Checks a given value, or a property read from the source object, then both dispatches and
 * returns the outcome. validate() picks the value, runs the overridable doValidation() and keeps
 * only the errors it reports; validateAll() repeats this over a list, so each validator's own
 * listeners still hear its outcome.
 */
#include "validators/Validator.h"

#include "platform/ui/ResourceManager.h"

ValidationResultEvent Validator::validate(const QVariant& value) {
    // Only an invalid QVariant means "not given": an empty QString is a valid one and is checked
    // as it stands, without reading the source.
    const QVariant checked = value.isValid() ? value : sourceValue();
    QList<ValidationResult> errors;
    for (const ValidationResult& r : doValidation(checked))
        if (r.isError) errors.append(r);
    ValidationResultEvent outcome(QString::fromLatin1(errors.isEmpty() ? ValidationResultEvent::VALID
                                                                       : ValidationResultEvent::INVALID),
                                  property, errors);
    dispatchEvent(outcome);
    return outcome;
}

QList<ValidationResultEvent> Validator::validateAll(const QList<Validator*>& validators) {
    QList<ValidationResultEvent> invalid;
    for (Validator* v : validators) {
        if (!v) continue;
        ValidationResultEvent outcome = v->validate();
        if (outcome.type() == QLatin1String(ValidationResultEvent::INVALID)) invalid.append(outcome);
    }
    return invalid;
}

QList<ValidationResult> Validator::doValidation(const QVariant& value) {
    return validateRequired(value);
}

QList<ValidationResult> Validator::validateRequired(const QVariant& value) const {
    if (!required) return {};
    const QString text = value.isNull() ? QString() : value.toString().trimmed();
    if (!text.isEmpty()) return {};
    return {ValidationResult(true, QString(), QString::fromLatin1(REQUIRED_FIELD),
                             platform::ResourceManager::Instance().getString(QStringLiteral("resources"),
                                                                             QStringLiteral("RequiredField")))};
}

QVariant Validator::sourceValue() const {
    // The QPointer turns null once the source is destroyed; the invalid QVariant returned then
    // counts as empty in the required check.
    if (!source || property.isEmpty()) return QVariant();
    return source->property(property.toUtf8().constData());
}
