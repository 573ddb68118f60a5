/*
 * Draws a ring of twelve spokes that fade behind a leading one. A timer started by showEvent() and
 * stopped by hideEvent() advances _step through 0 to 11 and asks for a repaint, and paintEvent()
 * derives each spoke's opacity from _step.
 */
#include "platform/ui/BusyIndicator.h"

#include "platform/runtime/Timer.h"
#include "platform/ui/DesignMetrics.h"

#include <QPainter>
#include <QtMath>

namespace platform {

BusyIndicator::BusyIndicator(QWidget* parent) : UIComponent(parent), _timer(new Timer(80, 0, this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(_timer, &Timer::timer, this, [this] {
        _step = (_step + 1) % 12;
        update();
    });
}

QSize BusyIndicator::measure() const { return QSize(DesignMetrics::px(50), DesignMetrics::px(50)); }

void BusyIndicator::showEvent(QShowEvent* event) {
    UIComponent::showEvent(event);
    _timer->start();
}

void BusyIndicator::hideEvent(QHideEvent* event) {
    UIComponent::hideEvent(event);
    _timer->stop();
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    if (side <= 0) return;
    p.translate(width() / 2.0, height() / 2.0);
    const QColor base = styleColor(QStringLiteral("symbolColor"), QColor(0x8A8D90));
    const double thickness = std::max(1.5, side / 10);
    for (int i = 0; i < 12; ++i) {
        QColor c = base;
        // Counts how many steps ago the spoke led; adding 12 keeps the remainder from going
        // negative. At step 3, spoke 3 has age 0 and full opacity, spoke 2 has age 1 and 12/13,
        // and spoke 4 has age 11 and 2/13.
        const int age = (_step - i + 12) % 12;
        c.setAlphaF(static_cast<float>(1.0 - age / 13.0));
        p.setPen(QPen(c, thickness, Qt::SolidLine, Qt::RoundCap));
        // Spokes are 30 degrees apart. The negated cosine puts spoke 0 at the top, since y grows
        // downwards, and the rest follow clockwise.
        const double a = i * M_PI / 6;
        p.drawLine(QPointF(std::sin(a) * side * 0.22, -std::cos(a) * side * 0.22),
                   QPointF(std::sin(a) * side * 0.45, -std::cos(a) * side * 0.45));
    }
}

} // namespace platform
