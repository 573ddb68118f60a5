#pragma once

// The direction of a softphone call (SipCall.Direction).
class CallDirection {
public:
    CallDirection() = delete;

    static constexpr int Inbound = 0;   // the gateway offered the call to the user
    static constexpr int Outbound = 1;  // the user placed the call
};
