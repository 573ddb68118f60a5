#pragma once

#include "validators/ValidationResult.h"
#include "platform/events/Event.h"

#include <QList>
#include <QString>
#include <memory>

// What one run of a validator found: "valid" with no results, or "invalid" with the error results.
class ValidationResultEvent : public platform::Event {
public:
    static constexpr const char VALID[] = "valid";
    static constexpr const char INVALID[] = "invalid";

    ValidationResultEvent(QString type, QString field, QList<ValidationResult> results);

    std::unique_ptr<platform::Event> clone() const override;

    // The first error's message, or "" when valid (what a screen shows beside the field).
    QString message() const;

    QString field;
    QList<ValidationResult> results;
};
