/*
 * Turns a source string or a picture in memory into what the skin's picture part draws, and keeps
 * a status that doubles as the skin state. Setting a source, setting a bitmap and clearing all
 * drop a pending load first, then replace the picture, then set the status. A source is read at
 * once from the cache, or asked of the loader, whose request may be finished already or end later
 * through two signal connections. Picture and scale mode are kept here, so a skin attached later
 * still receives them.
 */
#include "platform/ui/Image.h"

#include "platform/runtime/Timer.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/ContentCache.h"
#include "platform/ui/ImageSkin.h"

namespace platform {

Image::Image(QWidget* parent) : SkinnableComponent(parent) {}

Image::~Image() { drop(); }

Skin* Image::createDefaultSkin() { return new ImageSkin; }

void Image::skinAttached(Skin*) {
    if (BitmapImage* d = imageDisplay()) {
        d->setScaleMode(_scaleMode);
        d->setImage(_picture);
    }
}

BitmapImage* Image::imageDisplay() const {
    // Null without a skin or without a matching part, so callers test the result. Only direct
    // children of the skin are searched.
    Skin* s = skin();
    return s ? s->findChild<BitmapImage*>(QStringLiteral("imageDisplay"), Qt::FindDirectChildrenOnly) : nullptr;
}

// Being disabled hides the status without losing it: the status goes on changing and shows again
// once the image is enabled.
QString Image::getCurrentSkinState() const { return isEnabled() ? _status : QStringLiteral("disabled"); }

void Image::setScaleMode(const QString& mode) {
    _scaleMode = mode;
    if (BitmapImage* d = imageDisplay()) d->setScaleMode(mode);
}

void Image::drop() {
    // Disconnecting an empty or already broken connection does nothing, so this can run when no
    // load is pending.
    disconnect(_onComplete);
    disconnect(_onError);
    _pending.reset();
}

void Image::setStatus(const QString& status) {
    if (status == _status) return;
    _status = status;
    invalidateSkinState();
    Q_EMIT statusChanged();
}

void Image::showPicture(const QImage& picture) {
    _picture = picture;
    if (BitmapImage* d = imageDisplay()) d->setImage(picture);
    updateGeometry();
}

void Image::clear() {
    drop();
    _source.clear();
    showPicture(QImage());
    setStatus(QStringLiteral("uninitialized"));
}

// The old source is forgotten, so setting it again later loads it instead of being taken for the
// current one.
void Image::setBitmap(const QImage& picture) {
    drop();
    _source.clear();
    showPicture(picture);
    setStatus(picture.isNull() ? QStringLiteral("invalid") : QStringLiteral("ready"));
}

void Image::setSource(const QString& source) {
    // Setting the same source again does nothing while it is "loading" or "ready", but after
    // "invalid" it tries the load again.
    if (source == _source && _status != u"invalid" && _status != u"uninitialized") return;
    drop();
    _source = source;
    showPicture(QImage());
    if (source.isEmpty()) {
        setStatus(QStringLiteral("uninitialized"));
        return;
    }
    // Pictures shipped with the application are read at once, whatever the loader.
    if (!_loader || source.startsWith(u":/")) {
        const QImage picture = ContentCache::shared().load(source);
        showPicture(picture);
        setStatus(picture.isNull() ? QStringLiteral("invalid") : QStringLiteral("ready"));
        dispatchEvent(Event(picture.isNull() ? IO_ERROR : COMPLETE));
        return;
    }
    net::ContentRequest request;
    guarded("Image.load", [&] { request = _loader(source); });
    if (!request.content) {
        setStatus(QStringLiteral("invalid"));
        dispatchEvent(Event(IO_ERROR));
        return;
    }
    if (request.complete || request.content->isComplete()) {
        showPicture(request.content->content());
        setStatus(QStringLiteral("ready"));
        dispatchEvent(Event(COMPLETE));
        return;
    }
    _pending = request.content;
    setStatus(QStringLiteral("loading"));
    // Only the load of the source shown now may end it: a late outcome of an earlier source
    // was disconnected in drop().
    net::ContentLoaderInfo* info = _pending.get();
    _onComplete = connect(info, &net::ContentLoaderInfo::complete, this, [this, info] {
        if (_pending.get() != info) return;
        // The picture is taken before drop(), which gives up this image's share of the loader
        // info.
        const QImage picture = info->content();
        drop();
        showPicture(picture);
        setStatus(picture.isNull() ? QStringLiteral("invalid") : QStringLiteral("ready"));
        dispatchEvent(Event(picture.isNull() ? IO_ERROR : COMPLETE));
    });
    _onError = connect(info, &net::ContentLoaderInfo::ioError, this, [this, info] {
        if (_pending.get() != info) return;
        drop();
        setStatus(QStringLiteral("invalid"));
        dispatchEvent(Event(IO_ERROR));
    });
}

} // namespace platform
