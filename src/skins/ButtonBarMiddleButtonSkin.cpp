/*
 * Names the border graphics of a bar's middle segment and leaves the drawing to the shared
 * painter, which keeps all four corners square because the prefix is neither the first nor the
 * last one.
 */
#include "skins/ButtonBarMiddleButtonSkin.h"

#include "skins/ButtonBarSegmentGraphics.h"

ButtonBarMiddleButtonSkin::ButtonBarMiddleButtonSkin(QWidget* parent) : ButtonBarButtonSkinBase(parent) {
    upBorderSkin = QStringLiteral("ButtonBarMiddleButton_up");
    downBorderSkin = QStringLiteral("ButtonBarMiddleButton_down");
    selectedBorderSkin = QStringLiteral("ButtonBarMiddleButton_down");
    selectedDownBorderSkin = QStringLiteral("ButtonBarMiddleButton_up");
}

void ButtonBarMiddleButtonSkin::drawBorder(QPainter& painter, const QString& graphic, const QRectF& box) const {
    ButtonBarSegmentGraphics::draw(painter, graphic, box);
}
