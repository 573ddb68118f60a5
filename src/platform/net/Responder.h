#pragma once

#include "platform/net/FaultEvent.h"
#include "platform/net/ResultEvent.h"

#include <functional>

namespace platform::net {

// The pair of handlers a caller attaches to a token; either may be empty.
struct Responder {
    std::function<void(const ResultEvent&)> result;
    std::function<void(const FaultEvent&)> fault;
};

} // namespace platform::net
