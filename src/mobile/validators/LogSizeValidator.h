#pragma once

#include "validators/Validator.h"

#include <optional>

// The log size in megabytes as typed: a plain decimal number above 0 ("50", "2.5", ".5"), blanks
// around it allowed. Letters, signs, exponents, "NaN", an empty text and 0 are refused with the
// text of INVALID_LOG_SIZE.
class LogSizeValidator : public Validator {
public:
    static constexpr const char INVALID_LOG_SIZE[] = "Diagnostics_InvalidLogSize";

    LogSizeValidator() { required = false; }

    // The number typed, or none when validate() would refuse it.
    static std::optional<double> parse(const QString& text);

protected:
    QList<ValidationResult> doValidation(const QVariant& value) override;
};
