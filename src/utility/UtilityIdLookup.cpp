/*
 * Maps native screen statuses to state names by a linear search of a small table that the first
 * lookup builds and cleanup() discards.
 */
#include "utility/UtilityIdLookup.h"

QString UtilityIdLookup::getAppKey(const QString& platformOSKey) {
    if (!_vecLookup) {
        // The vector must exist before the pairs are appended to it.
        _vecLookup.emplace();
        _vecLookup->emplace_back(QStringLiteral("Platform_Screen_Off"), QStringLiteral("POWER_OFF"));
        _vecLookup->emplace_back(QStringLiteral("Platform_Screen_On"), QStringLiteral("POWER_ON"));
    }
    for (const UtilityConstant& pair : *_vecLookup)
        if (pair.platformOSKey() == platformOSKey) return pair.appKey();
    return NO_KEY_FOUND;
}

void UtilityIdLookup::cleanup() {
    if (_vecLookup) _vecLookup->clear();
    _vecLookup.reset();
}
