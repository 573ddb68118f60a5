#pragma once

#include "platform/ui/ButtonBarButtonSkinBase.h"

// The last segment of a button bar: pressed-looking while selected, and unpressed while the
// selected segment is held down.
class ButtonBarLastButtonSkin : public platform::ButtonBarButtonSkinBase {
    Q_OBJECT
public:
    explicit ButtonBarLastButtonSkin(QWidget* parent = nullptr);

protected:
    void drawBorder(QPainter& painter, const QString& graphic, const QRectF& box) const override;
};
