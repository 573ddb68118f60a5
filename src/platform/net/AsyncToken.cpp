/*
 * Both outcomes of a request take the same path: applyResult and applyFault pass their event to
 * one template, which differs between them only in the handler it picks from each responder. The
 * token's message id goes along solely for the log entry of a handler that throws.
 */
#include "platform/net/AsyncToken.h"

#include "platform/logging/Log.h"

#include <exception>

namespace platform::net {

namespace {

template <typename Event, typename Pick>
void deliver(const QList<Responder>& responders, const Event& event, const QString& id, const char* what,
             Pick pick) noexcept {
    // A copy, so a handler that attaches another responder does not disturb this delivery.
    const QList<Responder> list = responders;
    for (const Responder& r : list) {
        // The pick lambdas return a reference, so the handler is not copied for the call. A
        // responder may have set just one of its two handlers; an empty one is skipped and the
        // loop goes on, unlike a throw, which ends it.
        const auto& handler = pick(r);
        if (!handler) continue;
        try {
            handler(event);
        } catch (const std::exception& ex) {
            logging::Log::getLogger(QStringLiteral("platform.net"))
                .error(QStringLiteral("AsyncToken.%1: handler of request %2 failed - %3")
                           .arg(QLatin1String(what), id, QString::fromUtf8(ex.what())));
            return;
        } catch (...) {
            logging::Log::getLogger(QStringLiteral("platform.net"))
                .error(QStringLiteral("AsyncToken.%1: handler of request %2 failed").arg(QLatin1String(what), id));
            return;
        }
    }
}

} // namespace

void AsyncToken::applyResult(const ResultEvent& event) noexcept {
    deliver(_responders, event, _message.messageId, "applyResult",
            [](const Responder& r) -> const auto& { return r.result; });
}

void AsyncToken::applyFault(const FaultEvent& event) noexcept {
    deliver(_responders, event, _message.messageId, "applyFault",
            [](const Responder& r) -> const auto& { return r.fault; });
}

} // namespace platform::net
