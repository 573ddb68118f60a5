#pragma once

#include "platform/ui/DeclarativeSkin.h"

namespace platform {
class BitmapImage;
class Label;
class RectGraphic;
} // namespace platform

// What the skins of icon buttons share: the host button's icon in iconDisplay and its label in
// labelDisplay, a fill behind them, the states "up", "over", "down" and "disabled", and a
// minimum size of 21 by 21. A label without text is hidden and takes no room.
class IconButtonSkinBase : public platform::DeclarativeSkin {
    Q_OBJECT
public:
    explicit IconButtonSkinBase(QWidget* parent = nullptr);

    platform::RectGraphic* fill() const { return _fill; }
    platform::BitmapImage* iconDisplay() const { return _icon; }
    platform::Label* labelDisplay() const { return _label; }

protected:
    void attached() override;
    void syncFromHost();
    // The label shown only with text; returns whether it is shown.
    bool showLabelIfAny();

    platform::RectGraphic* _fill;
    platform::BitmapImage* _icon;
    platform::Label* _label;

private:
    bool _connected = false;
};
