#pragma once

#include <stdexcept>
#include <string>

namespace platform::rtmp {

// Malformed or over-limit AMF, or a chunk stream that breaks the protocol. Readers throw it; the
// connection that owns the reader turns it into a failure status.
class AmfError : public std::runtime_error {
public:
    explicit AmfError(const std::string& what) : std::runtime_error(what) {}
};

} // namespace platform::rtmp
