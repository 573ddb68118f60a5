#pragma once

#include "platform/ui/UIComponent.h"

#include <QImage>
#include <QPainterPath>

namespace platform {

class ContentCache;

// A picture from a file or resource path (read through a ContentCache) or from an image in
// memory, scaled into the component: "stretch" fills it, "letterbox" (the default) fits it
// keeping its proportions, "zoom" covers it keeping its proportions (cut at the edges).
// alpha() is painted as the picture's opacity. Measures to the picture's natural size.
class BitmapImage : public UIComponent {
    Q_OBJECT
public:
    explicit BitmapImage(QWidget* parent = nullptr);

    QString source() const { return _source; }
    void setSource(const QString& source);
    void setImage(const QImage& image);  // clears source
    QImage image() const { return _image; }
    bool hasImage() const { return !_image.isNull(); }

    QString scaleMode() const { return _scaleMode; }
    void setScaleMode(const QString& mode);
    void setContentCache(ContentCache* cache);  // not owned; null: the shared cache
    // A shape in the component's coordinates that the picture is clipped to (empty: none).
    QPainterPath clipPath() const { return _clip; }
    void setClipPath(const QPainterPath& path);

protected:
    QSize measure() const override;
    void paintEvent(QPaintEvent* event) override;
    void applyAlpha() override { update(); }

private:
    QString _source;
    QImage _image;
    QString _scaleMode = QStringLiteral("letterbox");
    ContentCache* _cache = nullptr;
    QPainterPath _clip;
    void render() const;
    mutable QImage _rendered;
    mutable qint64 _renderedKey = 0;
    mutable bool _renderedStale = true;
};

} // namespace platform
