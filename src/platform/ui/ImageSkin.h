#pragma once

#include "platform/ui/Skin.h"

namespace platform {

class BitmapImage;

// The image component's plain skin: its picture, "imageDisplay", over the whole skin.
class ImageSkin : public Skin {
    Q_OBJECT
public:
    explicit ImageSkin(QWidget* parent = nullptr);
    BitmapImage* imageDisplay() const { return _display; }

protected:
    QSize measure() const override;
    void updateDisplayList(int width, int height) override;

private:
    BitmapImage* _display;
};

} // namespace platform
