/*
 * Keeps decoded images in a hash, beside a list of keys in order of use. load() answers from the
 * hash when it can; otherwise it decodes the source and hands the result to addCacheEntry(), which
 * stores it, marks it newest and trims. Both containers must hold the same keys, since trim()
 * picks what to drop from the list alone.
 */
#include "platform/ui/ContentCache.h"

#include <QImageReader>

namespace platform {

ContentCache& ContentCache::shared() {
    static ContentCache cache;
    return cache;
}

void ContentCache::setMaxCacheEntries(int max) {
    _max = std::max(0, max);
    trim();
}

void ContentCache::setEnableCaching(bool enabled) {
    _enabled = enabled;
    if (!enabled) removeAllCacheEntries();
}

QImage ContentCache::load(const QString& source) {
    if (source.isEmpty()) return {};
    if (_enabled) {
        const auto it = _entries.constFind(source);
        if (it != _entries.constEnd()) {
            touch(source);
            return *it;
        }
    }
    QImageReader reader(source);
    // Applies the orientation stored in the image's metadata, so a photo taken sideways comes out
    // upright.
    reader.setAutoTransform(true);
    ++_loads;
    const QImage image = reader.read();
    if (!image.isNull() && _enabled) addCacheEntry(source, image);
    return image;
}

QImage ContentCache::getCacheEntry(const QString& key) const { return _entries.value(key); }

void ContentCache::addCacheEntry(const QString& key, const QImage& image) {
    if (!_enabled || _max == 0) return;
    _entries.insert(key, image);
    touch(key);
    trim();
}

void ContentCache::removeCacheEntry(const QString& key) {
    _entries.remove(key);
    _order.removeAll(key);
}

void ContentCache::removeAllCacheEntries() {
    _entries.clear();
    _order.clear();
}

// Removing before appending keeps each key in the list once; a duplicate would make trim() drop an
// image that was used recently.
void ContentCache::touch(const QString& key) {
    _order.removeOne(key);
    _order.append(key);
}

void ContentCache::trim() {
    while (_order.size() > _max) _entries.remove(_order.takeFirst());
}

} // namespace platform
