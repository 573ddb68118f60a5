#pragma once

#include "skins/IconButtonSkinBase.h"

// An icon button with its label beside the icon. Pressed, the icon dims to 0.85 and the label
// turns 0xB0B2B4; disabled, the whole button is at half opacity and the icon at a quarter.
class HorizontalIconButtonSkin : public IconButtonSkinBase {
    Q_OBJECT
public:
    static constexpr int GAP = 16;
    explicit HorizontalIconButtonSkin(QWidget* parent = nullptr);

protected:
    QSize measure() const override;
    void updateDisplayList(int width, int height) override;
};
