#pragma once

#include "validators/Validator.h"

// A typed-in telephone number: at least three of the characters a dialler accepts (digits,
// blank, - + * # and the pause ","). Blanks around it do not count; an empty one is the
// required check's business.
class TelephoneNumberValidator : public Validator {
public:
    static constexpr const char INVALID_DIGITS[] = "InvalidDigits";

protected:
    QList<ValidationResult> doValidation(const QVariant& value) override;
};
