#pragma once

// The gateway's report of a transfer's (or hand-off's) progress. Rejected and NotFound share 403:
// the gateway sends one code for both, so a 404 is not a transfer result at all.
class SipTransferStates {
public:
    SipTransferStates() = delete;

    static constexpr int Trying = 100;
    static constexpr int Completed = 200;
    static constexpr int Accepted = 202;
    static constexpr int Rejected = 403;
    static constexpr int NotFound = 403;
    static constexpr int Failed = 405;
    static constexpr int Busy = 486;
};
