#pragma once

#include "platform/net/ContentLoaderInfo.h"

#include <memory>

namespace platform::net {

// What a content loader gives an image for one source: the content information through which
// the picture and its completion arrive (none when nothing could be loaded), and whether it is
// complete already. A shared request is one that other images may hold as well.
struct ContentRequest {
    std::shared_ptr<ContentLoaderInfo> content;
    bool shared = true;
    bool complete = false;
};

} // namespace platform::net
