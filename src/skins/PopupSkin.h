#pragma once

#include "platform/ui/Skin.h"

// The look of the application's modal popups (style name "popup"): a rounded box with a thin
// border behind the host's content group. The box is drawn whatever the host's backgroundAlpha,
// which popups keep at 0. Styles of the host: contentBackgroundColor (the box, white), borderColor
// (0xCCCDCE), cornerRadius (12) and the four paddings (design pixels, 0) around the content.
class PopupSkin : public platform::Skin {
    Q_OBJECT
public:
    explicit PopupSkin(QWidget* parent = nullptr);

protected:
    QSize measure() const override;
    void updateDisplayList(int width, int height) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QMargins paddings() const;
};
