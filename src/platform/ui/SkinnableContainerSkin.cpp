/*
 * Sizes, places and paints a container's look by reading the host's styles at each call, so it
 * keeps no copy that could go stale. measure() and updateDisplayList() share paddings(): the first
 * adds them around the content group's size hint, the second takes them off the skin's area.
 * paintEvent() fills the full area, padding included. Without a SkinnableContainer as host there
 * is no group to measure or place.
 */
#include "platform/ui/SkinnableContainerSkin.h"

#include "platform/ui/DesignMetrics.h"
#include "platform/ui/SkinnableContainer.h"

#include <QLayout>
#include <QPainter>

namespace platform {

SkinnableContainerSkin::SkinnableContainerSkin(QWidget* parent) : Skin(parent) {}

UIComponent* SkinnableContainerSkin::contentGroup() const {
    auto* host = qobject_cast<SkinnableContainer*>(hostComponent());
    return host ? host->contentGroup() : nullptr;
}

QMargins SkinnableContainerSkin::paddings() const {
    const UIComponent* h = hostComponent();
    if (!h) return {};
    return QMargins(DesignMetrics::px(h->styleNumber(QStringLiteral("paddingLeft"), 0)),
                    DesignMetrics::px(h->styleNumber(QStringLiteral("paddingTop"), 0)),
                    DesignMetrics::px(h->styleNumber(QStringLiteral("paddingRight"), 0)),
                    DesignMetrics::px(h->styleNumber(QStringLiteral("paddingBottom"), 0)));
}

QSize SkinnableContainerSkin::measure() const {
    const QMargins m = paddings();
    UIComponent* group = contentGroup();
    const QSize content = group ? group->sizeHint() : QSize(0, 0);
    // Content of 100 x 40 with scaled paddings of 20 left and right and 10 above and below gives
    // 140 x 60.
    return QSize(content.width() + m.left() + m.right(), content.height() + m.top() + m.bottom());
}

void SkinnableContainerSkin::updateDisplayList(int width, int height) {
    if (UIComponent* group = contentGroup()) group->setGeometry(QRect(0, 0, width, height).marginsRemoved(paddings()));
}

void SkinnableContainerSkin::paintEvent(QPaintEvent*) {
    const UIComponent* h = hostComponent();
    if (!h) return;
    const double alpha = h->styleNumber(QStringLiteral("backgroundAlpha"), 1);
    // Zero or negative alpha leaves the skin unpainted, so what lies behind shows through.
    if (alpha <= 0) return;
    QColor c = h->styleColor(QStringLiteral("backgroundColor"), Qt::white);
    // Values above 1 are cut to 1, the top of setAlphaF's range.
    c.setAlphaF(static_cast<float>(std::min(1.0, alpha)));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const double r = DesignMetrics::scale() * h->styleNumber(QStringLiteral("cornerRadius"), 0);
    if (r > 0)
        p.drawRoundedRect(rect(), r, r);
    else
        p.drawRect(rect());
}

} // namespace platform
