/*
 * Names the border graphics of a bar's first segment and passes the name given to drawBorder on to
 * the shared painter, which rounds the left corners by the name's prefix.
 */
#include "skins/ButtonBarFirstButtonSkin.h"

#include "skins/ButtonBarSegmentGraphics.h"

ButtonBarFirstButtonSkin::ButtonBarFirstButtonSkin(QWidget* parent) : ButtonBarButtonSkinBase(parent) {
    upBorderSkin = QStringLiteral("ButtonBarFirstButton_up");
    downBorderSkin = QStringLiteral("ButtonBarFirstButton_down");
    selectedBorderSkin = QStringLiteral("ButtonBarFirstButton_down");
    selectedDownBorderSkin = QStringLiteral("ButtonBarFirstButton_up");
}

void ButtonBarFirstButtonSkin::drawBorder(QPainter& painter, const QString& graphic, const QRectF& box) const {
    ButtonBarSegmentGraphics::draw(painter, graphic, box);
}
