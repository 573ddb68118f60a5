#pragma once

#include "platform/events/Event.h"

#include <QString>
#include <memory>

// The softphone's connection or registration changed. Listeners read the new state from the call
// handler (isConnected, isReady); the fields are never filled, and a copy carries only the type.
class SoftphoneStateEvent : public platform::Event {
public:
    static constexpr const char SOFTPHONE_STATE_CHANGED[] = "softphoneStateEvent";

    explicit SoftphoneStateEvent(QString type = QString::fromLatin1(SOFTPHONE_STATE_CHANGED))
        : platform::Event(std::move(type)) {}

    std::unique_ptr<platform::Event> clone() const override { return std::make_unique<SoftphoneStateEvent>(type()); }

    QString CallID;
    int State = 0;
};
