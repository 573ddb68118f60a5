/*
 * Keeps values in one process-wide hash and judges expiry only when a key is read. Add stamps an
 * entry with its end time; Get compares that stamp with the platform clock, drops a stale entry,
 * and otherwise may push the stamp forward before returning the data.
 */
#include "Cache.h"

#include "logging/LogHelper.h"
#include "platform/runtime/Clock.h"

#include <stdexcept>

namespace {
Cache* g_instance = nullptr;
}

Cache& Cache::Instance() {
    if (!g_instance) new Cache();  // the constructor registers itself; it lives for the process
    return *g_instance;
}

Cache::Cache() {
    if (g_instance) throw std::logic_error("Cache is a singleton. Please use Cache.Instance to access this class.");
    g_instance = this;
}

void Cache::Add(const QString& key, const QVariant& data, int slidingExpirySeconds,
                const std::optional<QDateTime>& absoluteExpiry) {
    CacheEntry entry;
    entry.SlidingExpirySeconds = slidingExpirySeconds;
    entry.Expiry = absoluteExpiry ? *absoluteExpiry : platform::Clock::now().addSecs(slidingExpirySeconds);
    entry.Data = data;
    _entries.insert(key, entry);
}

QVariant Cache::Get(const QString& key) {
    auto it = _entries.find(key);
    if (it == _entries.end()) return {};
    const QDateTime now = platform::Clock::now();
    // Strictly earlier, so an entry is still served at its exact expiry moment. With 600 sliding
    // seconds, one added at 12:00:00 and read at 12:10:00 is a hit, and that read moves its expiry
    // to 12:20:00.
    if (it->Expiry < now) {
        _entries.erase(it);
        return {};
    }
    if (it->SlidingExpirySeconds > 0) it->Expiry = now.addSecs(it->SlidingExpirySeconds);
    return it->Data;
}

void Cache::Remove(const QString& key) { _entries.remove(key); }

void Cache::ClearCache() {
    _entries.clear();
    LogHelper::debug(QStringLiteral("CACHE CLEARED"));
}
