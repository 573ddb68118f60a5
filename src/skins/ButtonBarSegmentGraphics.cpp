/*
 * Draws any bar segment as one closed outline, reading its shape from the start of the graphic's
 * name and its fill from the end.
 */
#include "skins/ButtonBarSegmentGraphics.h"

#include "platform/ui/DesignMetrics.h"

#include <QPainterPath>

void ButtonBarSegmentGraphics::draw(QPainter& painter, const QString& graphic, const QRectF& box) {
    if (graphic.isEmpty() || box.isEmpty()) return;
    const QColor blue(0x00A1E0);
    // The line never gets thinner than one pixel: at scale 0.25 the computed 0.5 becomes 1.
    const double line = std::max(1.0, platform::DesignMetrics::scale() * 2);
    const double r = platform::DesignMetrics::scale() * 10;
    // A pen paints half its width on either side of the path, so the inset of half a line keeps
    // the stroke inside the box.
    const QRectF b = box.adjusted(line / 2, line / 2, -line / 2, -line / 2);
    const bool first = graphic.startsWith(u"ButtonBarFirstButton");
    const bool last = graphic.startsWith(u"ButtonBarLastButton");
    QPainterPath path;
    path.moveTo(b.left() + (first ? r : 0), b.top());
    path.lineTo(b.right() - (last ? r : 0), b.top());
    // The control point is the square corner itself, which bends the curve towards it.
    if (last) path.quadTo(b.right(), b.top(), b.right(), b.top() + r);
    path.lineTo(b.right(), b.bottom() - (last ? r : 0));
    if (last) path.quadTo(b.right(), b.bottom(), b.right() - r, b.bottom());
    path.lineTo(b.left() + (first ? r : 0), b.bottom());
    if (first) path.quadTo(b.left(), b.bottom(), b.left(), b.bottom() - r);
    path.lineTo(b.left(), b.top() + (first ? r : 0));
    if (first) path.quadTo(b.left(), b.top(), b.left() + r, b.top());
    path.closeSubpath();
    painter.setPen(QPen(blue, line));
    painter.setBrush(graphic.endsWith(u"_down") ? blue : QColor(Qt::white));
    painter.drawPath(path);
}
