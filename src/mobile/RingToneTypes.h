#pragma once

// The softphone's tones: the incoming-call alert, call waiting and the two ring-backs.
class RingToneTypes {
public:
    RingToneTypes() = delete;

    static constexpr int CALLALERT = 0;    // an incoming call
    static constexpr int CALLWAITING = 1;  // an incoming call while another call exists
    static constexpr int RINGBACKUK = 2;   // an outgoing call rings, UK cadence
    static constexpr int RINGBACKUS = 3;   // an outgoing call rings, US cadence
};
