/*
 * Builds call state events and clones them by passing all three values through the constructor
 * again.
 */
#include "events/SipCallEvent.h"

#include <utility>

SipCallEvent::SipCallEvent(QString type, QString callID, int state)
    : platform::Event(std::move(type)), CallID(std::move(callID)), State(state) {}

std::unique_ptr<platform::Event> SipCallEvent::clone() const {
    return std::make_unique<SipCallEvent>(type(), CallID, State);
}
