#pragma once

#include <stdexcept>
#include <string>

namespace platform::ane {

// Raised by a wrapper asked for something only its native side can answer while it holds no
// extension context.
class InvalidContextError : public std::runtime_error {
public:
    explicit InvalidContextError(const std::string& what) : std::runtime_error(what) {}
};

} // namespace platform::ane
