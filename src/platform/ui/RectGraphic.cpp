/*
 * Paints one shape from stored colours and sizes. The setters only store and ask for a repaint;
 * paintEvent() turns design pixels into screen pixels, so a change of scale needs no new values.
 */
#include "platform/ui/RectGraphic.h"

#include "platform/ui/DesignMetrics.h"

#include <QPainter>

namespace platform {

RectGraphic::RectGraphic(QWidget* parent) : UIComponent(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RectGraphic::setFillColor(const QColor& colour) {
    _fill = colour;
    update();
}

void RectGraphic::setStrokeColor(const QColor& colour) {
    _stroke = colour;
    update();
}

void RectGraphic::setStrokeWeight(double designPixels) {
    _strokeWeight = designPixels;
    update();
}

void RectGraphic::setEllipse(bool ellipse) {
    _ellipse = ellipse;
    update();
}

void RectGraphic::setCornerRadius(double designPixels) {
    _radius = designPixels;
    update();
}

void RectGraphic::setEdgeLines(const QColor& top, const QColor& bottom) {
    _top = top;
    _bottom = bottom;
    update();
}

void RectGraphic::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(alpha());
    // A valid stroke colour gives an outline of at least one pixel, even at weight 0; an invalid
    // one gives none.
    const double w = _stroke.isValid() ? std::max(1.0, DesignMetrics::scale() * _strokeWeight) : 0;
    p.setPen(w > 0 ? QPen(_stroke, w) : Qt::NoPen);
    p.setBrush(_fill);
    // The pen is centred on the path, so the box shrinks by half its width: a 4 pixel outline
    // insets it by 2 and stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    if (_ellipse)
        p.drawEllipse(box);
    else if (_radius > 0)
        p.drawRoundedRect(box, DesignMetrics::scale() * _radius, DesignMetrics::scale() * _radius);
    else
        p.drawRect(box);
    // Drawn last, the edge lines cover the fill and outline.
    const int line = std::max(1, DesignMetrics::px(1));
    if (_top.isValid()) p.fillRect(QRect(0, 0, width(), line), _top);
    if (_bottom.isValid()) p.fillRect(QRect(0, height() - line, width(), line), _bottom);
}

} // namespace platform
