#pragma once

#include "platform/net/ContentRequest.h"
#include "platform/ui/Skin.h"

#include <QImage>
#include <QMetaObject>
#include <functional>
#include <memory>

namespace platform {

class BitmapImage;

// The toolkit's image component: loads its source and shows the load's status as its skin
// state: "uninitialized" (no source), "loading", "ready", "invalid" (the load failed) and
// "disabled". The picture is drawn by the skin's part "imageDisplay" (a BitmapImage).
//
// Sources load through the content loader when one is set (a server picture cache answers with
// a shared request that completes later), else through the ContentCache (files and resources,
// at once). A picture that arrives for a source the image no longer shows is dropped, so an
// image recycled in a list row never shows the previous row's picture.
// Events: "complete" when a picture is shown, "ioError" when a load failed.
class Image : public SkinnableComponent {
    Q_OBJECT
public:
    static inline const QString COMPLETE = QStringLiteral("complete");
    static inline const QString IO_ERROR = QStringLiteral("ioError");

    using ContentLoader = std::function<net::ContentRequest(const QString& source)>;

    explicit Image(QWidget* parent = nullptr);
    ~Image() override;

    QString source() const { return _source; }
    // An empty source clears the picture ("uninitialized").
    void setSource(const QString& source);
    // Shows a picture held in memory ("ready"; a null image is "invalid").
    void setBitmap(const QImage& picture);
    void clear();
    QImage bitmapData() const { return _picture; }
    void setContentLoader(ContentLoader loader) { _loader = std::move(loader); }

    QString status() const { return _status; }
    // 0 to 1 while loading; 1 once ready.
    double progress() const { return _status == u"ready" ? 1.0 : 0.0; }

    QString scaleMode() const { return _scaleMode; }
    void setScaleMode(const QString& mode);

    BitmapImage* imageDisplay() const;
    QString getCurrentSkinState() const override;

Q_SIGNALS:
    void statusChanged();

protected:
    Skin* createDefaultSkin() override;
    void skinAttached(Skin* skin) override;

private:
    void setStatus(const QString& status);
    void showPicture(const QImage& picture);
    void drop();

    QString _source;
    QImage _picture;
    QString _status = QStringLiteral("uninitialized");
    QString _scaleMode = QStringLiteral("letterbox");
    ContentLoader _loader;
    std::shared_ptr<net::ContentLoaderInfo> _pending;
    QMetaObject::Connection _onComplete;
    QMetaObject::Connection _onError;
};

} // namespace platform
