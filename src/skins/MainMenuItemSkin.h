#pragma once

#include "skins/IconButtonSkinBase.h"

// An entry of the slide-out main menu: its icon over its text on a fill. Pressed, the icon dims
// to 0.75 and the text turns 0xB0B2B4. No screen defines menu entries, so nothing shows it yet.
class MainMenuItemSkin : public IconButtonSkinBase {
    Q_OBJECT
public:
    explicit MainMenuItemSkin(QWidget* parent = nullptr);

protected:
    QSize measure() const override;
    void updateDisplayList(int width, int height) override;
};
