#pragma once

#include "dto/presence/BasePresenceSetting.h"

// Availability for group (UCD) calls, or for chat notifications, by its kind.
class StatusPresenceSetting : public BasePresenceSetting {
    Q_OBJECT

public:
    Q_INVOKABLE explicit StatusPresenceSetting(QObject* parent = nullptr);

    RECORD_PROPERTY(bool, Available)
};
