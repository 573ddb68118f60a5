#pragma once

#include "platform/ui/ButtonBarButtonSkinBase.h"

// The middle segment of a button bar: pressed-looking while selected, and unpressed while the
// selected segment is held down.
class ButtonBarMiddleButtonSkin : public platform::ButtonBarButtonSkinBase {
    Q_OBJECT
public:
    explicit ButtonBarMiddleButtonSkin(QWidget* parent = nullptr);

protected:
    void drawBorder(QPainter& painter, const QString& graphic, const QRectF& box) const override;
};
