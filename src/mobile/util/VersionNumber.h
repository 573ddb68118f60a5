#pragma once

#include <QString>
#include <cstdint>

// The server's four-part version ("5.1.22.0"). Behaviour that depends on the server's age asks
// isGreaterThanOrEqualTo against a fixed threshold, so the parts compare as numbers, not text.
class VersionNumber {
public:
    // Parts are read like leading integers ("22b" is 22); a part that is not a number counts as 0,
    // so a malformed version never fails, it only compares low. A null text gives 0.0.0.0.
    explicit VersionNumber(const QString& text = QString());

    bool isGreaterThanOrEqualTo(const VersionNumber& other) const;
    // No version to compare with (null) is never reached.
    bool isGreaterThanOrEqualTo(const VersionNumber* other) const;

    uint32_t Major = 0;
    uint32_t Minor = 0;
    uint32_t Build = 0;
    uint32_t Revision = 0;

private:
    static uint32_t parsePart(const QString& part);
};
