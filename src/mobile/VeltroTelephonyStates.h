#pragma once

#include <QString>

// The phone's cellular call state as the audio manager reports it.
class VeltroTelephonyStates {
public:
    VeltroTelephonyStates() = delete;

    static inline const QString Idle = QStringLiteral("CALL_STATE_IDLE");
    static inline const QString OffHook = QStringLiteral("CALL_STATE_OFFHOOK");
    static inline const QString Ringing = QStringLiteral("CALL_STATE_RINGING");
};
