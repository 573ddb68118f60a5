/*
 * Turns the host range's value into ring geometry during layout and paints from the stored result.
 * updateDisplayList fills in the fraction, radius, centre and arc and asks for a repaint;
 * paintEvent never looks at the host, so a new value shows after the next layout pass. Both
 * compute the line width from the same scale, which keeps the stroke inside the radius worked out
 * for it.
 */
#include "skins/ImageLoadingSkin.h"

#include "logging/LogHelper.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Range.h"

#include <QPainter>
#include <cmath>
#include <exception>

using platform::DesignMetrics;

ImageLoadingSkin::ImageLoadingSkin(QWidget* parent) : DeclarativeSkin(parent) {
    setMinimumSize(36, 9);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

double ImageLoadingSkin::fraction(double value, double minimum, double maximum) {
    // Tested first because a NaN would slip through the comparisons and the clamp below.
    if (!std::isfinite(value) || !std::isfinite(minimum) || !std::isfinite(maximum)) return 0;
    const double span = maximum + std::abs(minimum);
    if (maximum <= minimum || span <= 0) return 0;
    return std::clamp((value + std::abs(minimum)) / span, 0.0, 1.0);
}

void ImageLoadingSkin::updateDisplayList(int width, int height) {
    try {
        // Cleared first: at a fraction of 0 the path stays empty, and paintEvent then stops after
        // the disc.
        _arc = QPainterPath();
        const double line = LINE * DesignMetrics::scale();
        // A stroke straddles its path, so half a line is kept free on either side: width 36 with a
        // line of 5 gives a radius of 15.5.
        _radius = (width - line) / 2;
        _centre = QPointF(width / 2.0, height / 2.0);
        const auto* host = qobject_cast<platform::Range*>(hostComponent());
        _fraction = host ? fraction(host->value(), host->minimum(), host->maximum()) : 0;
        const double a0 = -M_PI / 2;
        const double a1 = 2 * M_PI * _fraction - M_PI / 2;
        if (_fraction > 0 && _radius > 0) {
            const double step = (a1 - a0) / SEGMENTS;
            // The control point lies where the tangents at both ends of the segment meet, so
            // neighbouring curves join smoothly. A full turn has steps of 45 degrees, which puts
            // it at about 1.082 times the radius.
            const double rc = _radius / std::cos(step / 2);
            _arc.moveTo(_centre.x() + _radius * std::cos(a0), _centre.y() + _radius * std::sin(a0));
            double a = a0;
            for (int i = 0; i < SEGMENTS; ++i) {
                a += step;
                _arc.quadTo(_centre.x() + rc * std::cos(a - step / 2), _centre.y() + rc * std::sin(a - step / 2),
                            _centre.x() + _radius * std::cos(a), _centre.y() + _radius * std::sin(a));
            }
        }
        update();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("ImageLoadingSkin.updateDisplayList:  exception {0}, {1}"), e.what(), "no stack trace");
    }
}

void ImageLoadingSkin::paintEvent(QPaintEvent*) {
    if (_radius <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double line = LINE * DesignMetrics::scale();
    p.setPen(QPen(QColor(0xDDDDDD), line));
    p.setBrush(QColor(0xEEEEEE));
    p.drawEllipse(_centre, _radius, _radius);
    if (_arc.isEmpty()) return;
    // The flat cap ends the stroke exactly at the fraction; Qt's default square cap would run half
    // a line further.
    p.setPen(QPen(QColor(0x00A1E0), line, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(_arc);
}
