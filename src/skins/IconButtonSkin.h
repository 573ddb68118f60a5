#pragma once

#include "skins/IconButtonSkinBase.h"

// An icon button whose touch area reaches beyond its picture: the fill, and so the button,
// extends 20 above and below and 30 left and right of the icon and label (the host's four
// paddings instead when it has a style name). The label shows only with text. Pressed, the icon
// dims to 0.85 and the label turns 0xB0B2B4.
class IconButtonSkin : public IconButtonSkinBase {
    Q_OBJECT
public:
    static inline const QString SKIN_CLASS = QStringLiteral("IconButtonSkin");
    explicit IconButtonSkin(QWidget* parent = nullptr);

    static void registerSkinClass();
    // Top, right, bottom and left reach in design pixels.
    QMargins touchMargins() const;

protected:
    QSize measure() const override;
    void updateDisplayList(int width, int height) override;
};
