#pragma once

#include "skins/IconButtonSkinBase.h"

namespace platform {
class RectGraphic;
}

// An icon button whose icon sits in a filled circle, with its label under it: the circle is as
// wide as the icon's own picture plus 30 on each side, centred on the icon, and its top lies 30
// above the icon. The icon is placed 30 below the skin's top so that the ring is not cut off by
// the button's bounds. The label wraps to a second line when it is wider than the button.
// Pressed, the icon dims to 0.85.
class CircularIconButtonSkin : public IconButtonSkinBase {
    Q_OBJECT
public:
    static constexpr int RING = 30;
    static constexpr int GAP = 12;
    explicit CircularIconButtonSkin(QWidget* parent = nullptr);

    platform::RectGraphic* click() const { return _click; }
    // The circle in the skin's coordinates (design pixels at scale 1).
    QRect circle() const;

protected:
    QSize measure() const override;
    void updateDisplayList(int width, int height) override;

private:
    platform::RectGraphic* _click;
};
