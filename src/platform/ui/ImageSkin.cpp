/*
 * Builds one picture part under the name by which Image looks it up, and lets that part alone
 * decide the skin's size.
 */
#include "platform/ui/ImageSkin.h"

#include "platform/ui/BitmapImage.h"

namespace platform {

ImageSkin::ImageSkin(QWidget* parent) : Skin(parent), _display(new BitmapImage(this)) {
    _display->setObjectName(QStringLiteral("imageDisplay"));
}

QSize ImageSkin::measure() const { return _display->sizeHint(); }

void ImageSkin::updateDisplayList(int width, int height) { _display->setGeometry(0, 0, width, height); }

} // namespace platform
