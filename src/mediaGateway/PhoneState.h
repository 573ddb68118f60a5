#pragma once

// The phone state of one softphone call, as texts: the audio checks a call for INCALL and the
// call screen shows the current call's.
class PhoneState {
public:
    PhoneState() = delete;

    static constexpr const char READY[] = "Ready";
    static constexpr const char INCALL[] = "InCall";
    static constexpr const char OUTRINGING[] = "OutRinging";
    static constexpr const char INRINGING[] = "InRinging";
};
