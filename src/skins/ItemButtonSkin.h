#pragma once

#include "platform/ui/DeclarativeSkin.h"

namespace platform {
class BitmapImage;
class Label;
class RectGraphic;
} // namespace platform

// A button drawn as a settings row: style name "itemRow", a white background with hairlines at
// its top and bottom, the label on the left and the right-pointing chevron on the right.
// Pressed, the background turns 0xE0E2E4. The host's "color" style, unless white, colours the
// label.
class ItemButtonSkin : public platform::DeclarativeSkin {
    Q_OBJECT
public:
    explicit ItemButtonSkin(QWidget* parent = nullptr);

    platform::RectGraphic* background() const { return _background; }
    platform::Label* labelDisplay() const { return _label; }
    platform::BitmapImage* chevron() const { return _chevron; }

protected:
    void attached() override;
    QSize measure() const override;
    void updateDisplayList(int width, int height) override;

private:
    void preinitialize();

    platform::RectGraphic* _background;
    platform::Label* _label;
    platform::BitmapImage* _chevron;
};
