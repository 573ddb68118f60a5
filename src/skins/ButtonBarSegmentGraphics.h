#pragma once

#include <QPainter>
#include <QString>

// The vector artwork of the button-bar segments: "ButtonBarFirstButton_up", "..._down" and the
// same for Middle and Last. An "up" segment is white with a blue outline, a "down" one filled
// blue; the first has its left corners rounded, the last its right ones.
class ButtonBarSegmentGraphics {
public:
    static void draw(QPainter& painter, const QString& graphic, const QRectF& box);
};
