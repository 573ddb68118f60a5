#pragma once

// The codes of the media gateway's call-error callback. Apart from the first two they are SIP
// response codes; only NOT_FOUND and UNKNOWN_ERROR have texts of their own.
class CallError {
public:
    CallError() = delete;

    static constexpr int UNKNOWN_ERROR = 0;
    static constexpr int NO_RESPONSE = 1;
    static constexpr int BAD_REQUEST = 400;
    static constexpr int FORBIDDEN = 403;
    static constexpr int NOT_FOUND = 404;
    static constexpr int REQUEST_TIMED_OUT = 408;
    static constexpr int GONE = 410;
    static constexpr int UNSUPPORTED_MEDIA_TYPE = 415;
    static constexpr int TEMPORARILY_UNAVAILABLE = 480;
    static constexpr int ADDRESS_INCOMPLETE = 484;
    static constexpr int BUSY_HERE = 486;
    static constexpr int NOT_ACCEPTABLE_HERE = 488;
    static constexpr int REQUEST_PENDING = 491;
    static constexpr int SERVER_INTERNAL_ERROR = 500;
    static constexpr int NOT_IMPLEMENTED = 501;
    static constexpr int BAD_GATEWAY = 502;
    static constexpr int SERVICE_UNAVAILABLE = 503;
    static constexpr int SERVER_TIMEOUT = 504;
    static constexpr int MESSAGE_TOO_LARGE = 513;
    static constexpr int BUSY_EVERYWHERE = 600;
    static constexpr int GLOBAL_FAILURE_DECLINE = 603;
    static constexpr int DOES_NOT_EXIST_ANYWHERE = 604;
    static constexpr int GLOBAL_FAILURE_NOT_ACCEPTABLE = 606;
    static constexpr int GLOBAL_FAILURE = 699;
};
