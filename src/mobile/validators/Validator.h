#pragma once

#include "validators/ValidationResult.h"
#include "validators/ValidationResultEvent.h"
#include "platform/events/EventDispatcher.h"

#include <QList>
#include <QPointer>
#include <QObject>
#include <QString>
#include <QVariant>

// The toolkit's validator base, kept to what the client's validators use: the field it checks
// (source object and property name), the required flag with its own empty-field check, one
// validation step that subclasses override, and validate / validateAll. Each run is dispatched
// on the validator as "valid" or "invalid" so that a screen can mark its field.
class Validator : public platform::EventDispatcher {
public:
    static constexpr const char REQUIRED_FIELD[] = "requiredField";

    Validator() = default;
    ~Validator() override = default;

    // The object whose property is checked when validate() is called without a value.
    QPointer<QObject> source;
    QString property;
    // An empty (or all-blank) value fails with REQUIRED_FIELD; the toolkit's default is on.
    bool required = true;

    // Checks value, or the source's property when value is invalid (not given); dispatches and
    // returns the outcome.
    ValidationResultEvent validate(const QVariant& value = QVariant());

    // Runs every validator on its own source; the outcomes that were "invalid", in order.
    static QList<ValidationResultEvent> validateAll(const QList<Validator*>& validators);

protected:
    // The results for value; empty when it is valid. The base runs its required check only.
    virtual QList<ValidationResult> doValidation(const QVariant& value);

    // The base's own check, usable by a subclass on a value it has prepared (trimmed, say).
    QList<ValidationResult> validateRequired(const QVariant& value) const;

private:
    QVariant sourceValue() const;
};
