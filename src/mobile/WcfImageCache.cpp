/*
 * Keeps loaded pictures in a list ordered by age, with a hash from source to list position for
 * lookup. The two change together: an entry leaves through unlink, or both are cleared at once. A
 * miss files its entry before loading, and onLoadEnded later marks that entry complete or removes
 * it.
 */
#include "WcfImageCache.h"

#include "WcfImageLoader.h"
#include "logging/LogHelper.h"

using platform::net::ContentLoaderInfo;
using platform::net::ContentRequest;

WcfImageCache& WcfImageCache::Instance() {
    static WcfImageCache* instance = new WcfImageCache(true, false, 200);  // lives for the process
    return *instance;
}

WcfImageCache::WcfImageCache(bool enableCaching, bool enableQueueing, int maxCacheEntries)
    : _enableCaching(enableCaching), _enableQueueing(enableQueueing), _maxCacheEntries(maxCacheEntries) {}

WcfImageCache::~WcfImageCache() = default;

const WcfCacheEntry* WcfImageCache::entry(const QString& source) const {
    auto it = _entries.constFind(source);
    return it == _entries.constEnd() ? nullptr : &*it.value();
}

ContentRequest WcfImageCache::load(const QString& source, const QString&) {
    auto found = _entries.find(source);
    if (found != _entries.end()) return ContentRequest{found.value()->value, true, found.value()->complete};

    auto loader = std::make_shared<WcfImageLoader>();
    const std::shared_ptr<ContentLoaderInfo>& info = loader->contentLoaderInfo();
    const ContentLoaderInfo* raw = info.get();
    connect(info.get(), &ContentLoaderInfo::complete, this, [this, raw] { onLoadEnded(raw, true); });
    connect(info.get(), &ContentLoaderInfo::ioError, this, [this, raw] { onLoadEnded(raw, false); });
    addCacheEntry(source, info);
    // addCacheEntry files entries as complete, so a running load is marked here. The entry is
    // looked up again because it may be gone already: with a maximum of 0 it is evicted as soon as
    // it is added.
    if (auto it = _entries.find(source); it != _entries.end()) it.value()->complete = false;

    const auto request = loader->load(source);
    if (!request) {
        removeCacheEntry(source);
        disconnect(info.get(), nullptr, this, nullptr);
        return ContentRequest{nullptr, true, false};  // stays empty; a later load tries again
    }
    return *request;
}

void WcfImageCache::addCacheEntry(const QString& source, const std::shared_ptr<ContentLoaderInfo>& value) {
    // An older entry of the same source goes first; otherwise its list node would stay behind with
    // no key of its own.
    if (auto it = _entries.find(source); it != _entries.end()) unlink(it.value());
    _list.push_front(WcfCacheEntry{value, source, true});
    _entries.insert(source, _list.begin());
    while (int(_list.size()) > _maxCacheEntries) unlink(std::prev(_list.end()));
}

void WcfImageCache::removeCacheEntry(const QString& source) {
    if (auto it = _entries.find(source); it != _entries.end()) unlink(it.value());
}

void WcfImageCache::removeAllCacheEntries() {
    _entries.clear();
    _list.clear();
}

void WcfImageCache::unlink(std::list<WcfCacheEntry>::iterator it) {
    // The key is read from the node, so the hash entry must go before the node is erased.
    _entries.remove(it->source);
    _list.erase(it);
}

void WcfImageCache::onLoadEnded(const ContentLoaderInfo* info, bool completed) {
    // The end of this load is heard once; a later load of the same source has its own information.
    disconnect(info, nullptr, this, nullptr);
    // Matched by content information, not by source: if the entry was evicted or replaced during
    // the load, nothing matches and a newer entry of that source stays untouched.
    for (auto it = _list.begin(); it != _list.end(); ++it) {
        if (it->value.get() != info) continue;
        if (completed) {
            it->complete = true;
        } else {
            LogHelper::debug(QStringLiteral("Cache entry removed"));
            unlink(it);
        }
        return;
    }
}
