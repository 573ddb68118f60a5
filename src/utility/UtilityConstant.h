#pragma once

#include <QString>

// One pair of the screen-state table: the native status name and the system's state name.
class UtilityConstant {
public:
    UtilityConstant(const QString& platformOSKey, const QString& appKey)
        : _platformOSKey(platformOSKey), _appKey(appKey) {}

    const QString& platformOSKey() const { return _platformOSKey; }
    void setPlatformOSKey(const QString& key) { _platformOSKey = key; }
    const QString& appKey() const { return _appKey; }
    void setAppKey(const QString& key) { _appKey = key; }

private:
    QString _platformOSKey;
    QString _appKey;
};
