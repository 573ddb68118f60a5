#pragma once

#include "validators/Validator.h"

// A server host as the connection screens take it: after trimming, a host name (an
// internationalised one too), an IPv4 address or a bracketed IPv6 address, and nothing else: no
// scheme, port, path or user part, since the client adds its own scheme and port. A host of
// blanks is empty and fails the required check.
class HostValidator : public Validator {
public:
    static constexpr const char INVALID_HOST[] = "Settings_InvalidHost";

    // True when the trimmed text is a host the client can address.
    static bool isValidHost(const QString& host);

protected:
    QList<ValidationResult> doValidation(const QVariant& value) override;
};
