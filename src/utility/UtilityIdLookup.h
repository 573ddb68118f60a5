#pragma once

#include "utility/UtilityConstant.h"

#include <QString>
#include <optional>
#include <vector>

// Turns the native screen statuses into the system's screen states.
class UtilityIdLookup {
public:
    // Returned for a status the table does not know.
    static inline const QString NO_KEY_FOUND = QStringLiteral("NO_KEY_FOUND");

    // Fills the table on first use; the state of the first pair whose native name equals
    // platformOSKey exactly, else NO_KEY_FOUND.
    QString getAppKey(const QString& platformOSKey);
    // Empties and drops the table; the next lookup fills it again.
    void cleanup();

    bool isFilled() const { return _vecLookup.has_value(); }

private:
    std::optional<std::vector<UtilityConstant>> _vecLookup;
};
