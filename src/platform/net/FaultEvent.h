#pragma once

#include "platform/net/HttpFault.h"

#include <memory>

namespace platform::net {

class AsyncToken;

// A request that failed; fault.statusCode is the HTTP status (0 when none was received).
struct FaultEvent {
    HttpFault fault;
    std::shared_ptr<AsyncToken> token;

    int statusCode() const { return fault.statusCode; }
};

} // namespace platform::net
