#pragma once

#include <QString>
#include <memory>

namespace platform::net {

class AsyncToken;

// A request that ended with a success status: the reply as text and the status received.
struct ResultEvent {
    QString result;
    int statusCode = 0;
    std::shared_ptr<AsyncToken> token;
};

} // namespace platform::net
