#pragma once

#include "platform/net/HttpMessage.h"
#include "platform/net/Responder.h"

#include <QList>
#include <memory>

namespace platform::net {

// The handle of one request in flight. Callers attach responders in the same turn in which the
// request was sent; the outcome reaches them on a later turn, in the order they were attached.
// Responders must not hold the token that they are attached to (that would keep it alive forever).
class AsyncToken : public std::enable_shared_from_this<AsyncToken> {
public:
    explicit AsyncToken(HttpMessage message) : _message(std::move(message)) {}
    virtual ~AsyncToken() = default;
    AsyncToken(const AsyncToken&) = delete;
    AsyncToken& operator=(const AsyncToken&) = delete;

    const HttpMessage& message() const { return _message; }
    void addResponder(Responder responder) { _responders.append(std::move(responder)); }
    const QList<Responder>& responders() const { return _responders; }

    // Hand the outcome to each responder in turn. A handler that throws is logged and ends the
    // delivery: the responders after it do not hear of this outcome. Never throws.
    void applyResult(const ResultEvent& event) noexcept;
    void applyFault(const FaultEvent& event) noexcept;

private:
    HttpMessage _message;
    QList<Responder> _responders;
};

} // namespace platform::net
