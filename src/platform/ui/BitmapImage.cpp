/*
 * Shows one picture, loaded by path through a content cache or handed over as an image. Setters
 * only store their value and ask for a repaint; paintEvent() calls render() when the kept copy in
 * _rendered no longer fits, then draws that copy. A new picture is noticed by its cache key and a
 * new size by comparison, while the scale mode and clip set _renderedStale.
 */
#include "platform/ui/BitmapImage.h"

#include "platform/ui/ContentCache.h"

#include <QPainter>
#include <algorithm>

namespace platform {

BitmapImage::BitmapImage(QWidget* parent) : UIComponent(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BitmapImage::setSource(const QString& source) {
    // The same path is loaded again only while there is no picture, so a load that gave none can
    // be retried.
    if (source == _source && !_image.isNull()) return;
    _source = source;
    _image = (_cache ? *_cache : ContentCache::shared()).load(source);
    updateGeometry();
    update();
}

void BitmapImage::setImage(const QImage& image) {
    _source.clear();
    _image = image;
    if (image.isNull()) _rendered = QImage();
    updateGeometry();
    update();
}

void BitmapImage::setScaleMode(const QString& mode) {
    _scaleMode = mode;
    _renderedStale = true;
    update();
}

void BitmapImage::setClipPath(const QPainterPath& path) {
    if (path == _clip) return;
    _clip = path;
    _renderedStale = true;
    update();
}

// Affects later setSource() calls; the picture already loaded stays.
void BitmapImage::setContentCache(ContentCache* cache) { _cache = cache; }

QSize BitmapImage::measure() const { return _image.isNull() ? QSize(0, 0) : _image.size(); }

void BitmapImage::render() const {
    // The picture as shown (scaled, placed and clipped) is made once and kept until the picture,
    // the size, the scale mode or the clip changes: list rows paint it on every scroll step.
    QImage out(size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    if (!_clip.isEmpty()) p.setClipPath(_clip);
    const QSizeF img = _image.size();
    QRectF target(out.rect());
    QRectF sourceRect(QPointF(0, 0), img);
    if (_scaleMode == u"letterbox") {
        // A 400x200 picture in a 100x100 component becomes 100x50, placed 25 pixels down.
        const QSizeF fitted = img.scaled(size(), Qt::KeepAspectRatio);
        target = QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    } else if (_scaleMode == u"zoom") {
        // Works backwards, finding the largest part of the picture with the component's
        // proportions: for 400x200 in 100x100 that is 200x200, taken from x 100, and the target
        // stays the whole component.
        const QSizeF cover = QSizeF(size()).scaled(img, Qt::KeepAspectRatio);
        sourceRect = QRectF(QPointF((img.width() - cover.width()) / 2, (img.height() - cover.height()) / 2), cover);
    }
    p.drawImage(target, _image, sourceRect);
    // Painting ends before the image is shared with _rendered, as QImage makes a deep copy of an
    // image still being painted on.
    p.end();
    _rendered = out;
    _renderedKey = _image.cacheKey();
    _renderedStale = false;
}

void BitmapImage::paintEvent(QPaintEvent*) {
    if (_image.isNull() || width() <= 0 || height() <= 0) return;
    if (_renderedStale || _rendered.size() != size() || _renderedKey != _image.cacheKey()) render();
    QPainter p(this);
    // Opacity is applied here and not in render(), so a change of alpha needs no new copy.
    p.setOpacity(alpha());
    p.drawImage(0, 0, _rendered);
}

} // namespace platform
