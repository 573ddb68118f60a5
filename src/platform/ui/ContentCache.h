#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

namespace platform {

// Decoded images by source, most recently used kept, least recently used dropped beyond
// maxCacheEntries. Shared by every BitmapImage unless one is given its own.
class ContentCache {
public:
    explicit ContentCache(int maxCacheEntries = 100) : _max(maxCacheEntries) {}

    static ContentCache& shared();

    int maxCacheEntries() const { return _max; }
    void setMaxCacheEntries(int max);
    bool enableCaching() const { return _enabled; }
    void setEnableCaching(bool enabled);

    // The image read from source (file path or ":/" resource); a null image when it cannot be read.
    // A failed read is not cached, so a file that appears later is read then.
    QImage load(const QString& source);
    QImage getCacheEntry(const QString& key) const;
    void addCacheEntry(const QString& key, const QImage& image);
    void removeCacheEntry(const QString& key);
    void removeAllCacheEntries();
    int size() const { return static_cast<int>(_entries.size()); }
    int loads() const { return _loads; }  // reads from disk or resources so far

private:
    void touch(const QString& key);
    void trim();

    int _max;
    bool _enabled = true;
    int _loads = 0;
    QHash<QString, QImage> _entries;
    QList<QString> _order;  // least recently used first
};

} // namespace platform
