/*
 * Starts the token's time-out clock at construction, not at the first reply.
 */
#include "WcfAsyncToken.h"

#include "platform/runtime/Clock.h"

WcfAsyncToken::WcfAsyncToken(platform::net::HttpMessage firstAttempt)
    : AsyncToken(std::move(firstAttempt)), started(platform::Clock::elapsedMs()) {}
