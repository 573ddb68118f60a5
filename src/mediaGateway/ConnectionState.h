#pragma once

// The states a ConnectionEvent carries: the media-gateway connection's, and the REST client's
// switch of its active host.
class ConnectionState {
public:
    ConnectionState() = delete;

    static constexpr const char SUCCESS[] = "Success";      // the media-gateway connection is up
    static constexpr const char CLOSED[] = "Closed";        // closed, or not configured
    static constexpr const char FAILED[] = "Failed";        // the last attempt to connect failed
    static constexpr const char CHANGED[] = "ServerChanged"; // the REST client switched hosts
};
