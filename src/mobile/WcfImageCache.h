#pragma once

#include "WcfCacheEntry.h"
#include "platform/net/ContentRequest.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <list>

// The content loader of the contact and user pictures: each source (the relative picture
// address) is fetched once from the server and kept for the next image that shows it. Misses
// start at once, with no queue and no limit on loads running together; two images that ask for
// the same source while it loads share the load. At most maxCacheEntries pictures are held, the
// eldest addition going first (a read does not move an entry).
class WcfImageCache : public QObject {
    Q_OBJECT
public:
    static WcfImageCache& Instance();
    WcfImageCache(bool enableCaching = true, bool enableQueueing = false, int maxCacheEntries = 200);
    ~WcfImageCache() override;

    platform::net::ContentRequest load(const QString& source, const QString& grouping = QString());
    void addCacheEntry(const QString& source, const std::shared_ptr<platform::net::ContentLoaderInfo>& value);
    void removeCacheEntry(const QString& source);
    void removeAllCacheEntries();

    bool enableCaching() const { return _enableCaching; }
    bool enableQueueing() const { return _enableQueueing; }
    int maxCacheEntries() const { return _maxCacheEntries; }
    int size() const { return int(_list.size()); }
    bool contains(const QString& source) const { return _entries.contains(source); }
    // The entry of source, or null.
    const WcfCacheEntry* entry(const QString& source) const;

private:
    void onLoadEnded(const platform::net::ContentLoaderInfo* info, bool completed);
    void unlink(std::list<WcfCacheEntry>::iterator it);

    bool _enableCaching;
    bool _enableQueueing;
    int _maxCacheEntries;
    std::list<WcfCacheEntry> _list;  // newest first
    QHash<QString, std::list<WcfCacheEntry>::iterator> _entries;
};
