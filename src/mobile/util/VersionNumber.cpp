/*
 * Splits a dotted version text into four unsigned numbers and compares two versions part by part,
 * the leftmost part weighing most.
 */
#include "util/VersionNumber.h"

#include <QStringList>

VersionNumber::VersionNumber(const QString& text) {
    if (text.isNull())
        return;
    const QStringList parts = text.split(u'.');
    uint32_t* const fields[] = {&Major, &Minor, &Build, &Revision};
    for (qsizetype i = 0; i < parts.size() && i < 4; ++i)
        *fields[i] = parsePart(parts[i]);
}

uint32_t VersionNumber::parsePart(const QString& part) {
    qsizetype i = 0;
    const qsizetype n = part.size();
    while (i < n && part[i].isSpace())
        ++i;
    bool negative = false;
    if (i < n && (part[i] == u'+' || part[i] == u'-')) {
        negative = part[i] == u'-';
        ++i;
    }
    // Unsigned arithmetic wraps, which is exactly "modulo 2^32" of the written value, however long.
    uint32_t value = 0;
    for (; i < n && part[i] >= u'0' && part[i] <= u'9'; ++i)
        value = value * 10u + static_cast<uint32_t>(part[i].unicode() - u'0');
    return negative ? 0u - value : value;
}

bool VersionNumber::isGreaterThanOrEqualTo(const VersionNumber& other) const {
    const uint32_t mine[] = {Major, Minor, Build, Revision};
    const uint32_t theirs[] = {other.Major, other.Minor, other.Build, other.Revision};
    for (int i = 0; i < 4; ++i) {
        if (mine[i] != theirs[i])
            return mine[i] > theirs[i];
    }
    return true;
}

bool VersionNumber::isGreaterThanOrEqualTo(const VersionNumber* other) const {
    return other != nullptr && isGreaterThanOrEqualTo(*other);
}
