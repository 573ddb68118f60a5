#pragma once

#include "platform/events/Event.h"

#include <QString>
#include <memory>

// A softphone call's new state, raised on the softphone's event dispatcher.
class SipCallEvent : public platform::Event {
public:
    static constexpr const char CALL_STATE_CHANGED[] = "callStateChanged";

    SipCallEvent(QString type, QString callID, int state);

    std::unique_ptr<platform::Event> clone() const override;

    QString CallID;  // the gateway's call id
    int State;       // a CallState code
};
