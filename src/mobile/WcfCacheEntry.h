#pragma once

#include "platform/net/ContentLoaderInfo.h"

#include <QString>
#include <memory>

// One picture of the WcfImageCache: the content information of its loader, its key, and
// whether its load has ended.
struct WcfCacheEntry {
    std::shared_ptr<platform::net::ContentLoaderInfo> value;
    QString source;
    bool complete = true;
};
