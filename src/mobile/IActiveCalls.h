#pragma once

// How many calls the call handler is tracking. The call handler hands itself over as this when it
// configures the media-gateway connection, which keeps it without reading it.
class IActiveCalls {
public:
    virtual ~IActiveCalls() = default;

    // Reading it also writes the handler's call list to the log.
    virtual int NumberOfActiveCalls() const = 0;
};
