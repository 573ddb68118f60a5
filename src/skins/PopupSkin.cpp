/*
 * Draws a popup's box and fits the host's content group inside its paddings. measure adds the
 * paddings to the content's size hint and updateDisplayList takes the same paddings off again, so
 * a popup given its measured size hands the content the size it asked for. paintEvent reads the
 * box's styles from the host at each repaint and draws nothing without a host.
 */
#include "skins/PopupSkin.h"

#include "logging/LogHelper.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/SkinnableContainer.h"

#include <QPainter>
#include <exception>

using platform::DesignMetrics;

PopupSkin::PopupSkin(QWidget* parent) : Skin(parent) {}

QMargins PopupSkin::paddings() const {
    const UIComponent* h = hostComponent();
    if (!h) return {};
    return QMargins(DesignMetrics::px(h->styleNumber(QStringLiteral("paddingLeft"), 0)),
                    DesignMetrics::px(h->styleNumber(QStringLiteral("paddingTop"), 0)),
                    DesignMetrics::px(h->styleNumber(QStringLiteral("paddingRight"), 0)),
                    DesignMetrics::px(h->styleNumber(QStringLiteral("paddingBottom"), 0)));
}

QSize PopupSkin::measure() const {
    const auto* host = qobject_cast<platform::SkinnableContainer*>(hostComponent());
    const QSize content = host ? host->contentGroup()->sizeHint() : QSize(0, 0);
    const QMargins m = paddings();
    // Content of 200 by 100 with paddings of 10 asks for 220 by 120.
    return QSize(content.width() + m.left() + m.right(), content.height() + m.top() + m.bottom());
}

void PopupSkin::updateDisplayList(int width, int height) {
    try {
        if (auto* host = qobject_cast<platform::SkinnableContainer*>(hostComponent()))
            host->contentGroup()->setGeometry(QRect(0, 0, width, height).marginsRemoved(paddings()));
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("PopupSkin.updateDisplayList:  exception {0}, {1}"), e.what(), "no stack trace");
    }
}

void PopupSkin::paintEvent(QPaintEvent*) {
    const UIComponent* h = hostComponent();
    if (!h) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The floor of one pixel keeps the border from thinning out at small scales: a scale of 0.25
    // would otherwise give 0.5.
    const double border = std::max(1.0, DesignMetrics::scale() * 2);
    const double radius = DesignMetrics::scale() * h->styleNumber(QStringLiteral("cornerRadius"), 12);
    p.setPen(QPen(h->styleColor(QStringLiteral("borderColor"), QColor(0xCCCDCE)), border));
    p.setBrush(h->styleColor(QStringLiteral("contentBackgroundColor"), Qt::white));
    // The pen is centred on the outline, so the box shrinks by half a border on each side; without
    // this the outer half of the stroke would be cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    p.drawRoundedRect(box, radius, radius);
}
