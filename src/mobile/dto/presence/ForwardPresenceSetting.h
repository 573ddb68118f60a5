#pragma once

#include "dto/presence/BasePresenceSetting.h"

// Call forwarding: where to (a number, or "Voicemail") and when (a ForwardStates value).
class ForwardPresenceSetting : public BasePresenceSetting {
    Q_OBJECT

public:
    Q_INVOKABLE explicit ForwardPresenceSetting(QObject* parent = nullptr);

    RECORD_PROPERTY(QString, Destination)
    RECORD_PROPERTY(bool, Prompt)
    RECORD_PROPERTY(int, State)
};
