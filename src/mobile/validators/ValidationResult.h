#pragma once

#include <QString>

// One finding of a validator: an error (or not) with its code and the text shown for it.
class ValidationResult {
public:
    ValidationResult(bool isError, QString subField, QString errorCode, QString errorMessage)
        : isError(isError), subField(std::move(subField)), errorCode(std::move(errorCode)),
          errorMessage(std::move(errorMessage)) {}

    bool isError;
    QString subField;
    QString errorCode;
    QString errorMessage;
};
