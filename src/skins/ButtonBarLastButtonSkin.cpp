/*
 * Names the border graphics of a bar's last segment; the painter shared with the other segments
 * reads the rounded right corners from the prefix and the fill from the "_down" ending.
 */
#include "skins/ButtonBarLastButtonSkin.h"

#include "skins/ButtonBarSegmentGraphics.h"

ButtonBarLastButtonSkin::ButtonBarLastButtonSkin(QWidget* parent) : ButtonBarButtonSkinBase(parent) {
    upBorderSkin = QStringLiteral("ButtonBarLastButton_up");
    downBorderSkin = QStringLiteral("ButtonBarLastButton_down");
    selectedBorderSkin = QStringLiteral("ButtonBarLastButton_down");
    selectedDownBorderSkin = QStringLiteral("ButtonBarLastButton_up");
}

void ButtonBarLastButtonSkin::drawBorder(QPainter& painter, const QString& graphic, const QRectF& box) const {
    ButtonBarSegmentGraphics::draw(painter, graphic, box);
}
