#pragma once

// The codes of a softphone call's state as the media gateway reports them; SipCallEvent.State
// carries the same codes. The steps of ten run up to FORWARDED; DND stands apart.
class CallState {
public:
    CallState() = delete;

    static constexpr int CREATED = 0;
    static constexpr int SETUP = 10;
    static constexpr int ERROR = 20;
    static constexpr int RINGING = 30;
    static constexpr int QUEUED = 40;
    static constexpr int RINGING_WITH_EARLY_MEDIA = 50;
    static constexpr int FORWARDING = 60;
    static constexpr int ANSWERED = 70;
    static constexpr int LOCAL_HELD = 80;
    static constexpr int REMOTE_HELD = 90;
    static constexpr int INACTIVE_HELD = 100;
    static constexpr int TRANSFERING = 110;
    static constexpr int IN_CALL = 120;
    static constexpr int COMPLETED = 130;
    static constexpr int REJECTED = 140;
    static constexpr int CANCELLED = 150;
    static constexpr int BUSY = 160;
    static constexpr int FORWARDED = 170;
    static constexpr int DND = 1001;
};
