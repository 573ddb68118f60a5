#pragma once

#include <QVariant>
#include <functional>

namespace platform::rtmp {

// The answer handlers of one remote call: result for "_result", status for "_error".
struct Responder {
    std::function<void(const QVariant&)> result;
    std::function<void(const QVariant&)> status;
};

} // namespace platform::rtmp
