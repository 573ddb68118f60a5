#pragma once

#include "CacheEntry.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <optional>

// The in-memory object cache of the process, with absolute or sliding expiry. Nothing sweeps it:
// an expired entry stays until the next Get of its key. Never stored.
class Cache {
public:
    static inline const QString KEY_CALL_HISTORY = QStringLiteral("CallHistory");

    static Cache& Instance();
    // Throws std::logic_error when the instance exists already.
    Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    // Stores data under key, replacing any entry. It expires at absoluteExpiry when one is given,
    // else slidingExpirySeconds from now; with sliding seconds above 0 every read renews it.
    void Add(const QString& key, const QVariant& data, int slidingExpirySeconds = 600,
             const std::optional<QDateTime>& absoluteExpiry = std::nullopt);
    // The data, or an invalid QVariant when the key is missing or expired (the entry then goes).
    QVariant Get(const QString& key);
    void Remove(const QString& key);
    void ClearCache();

private:
    QHash<QString, CacheEntry> _entries;
};
