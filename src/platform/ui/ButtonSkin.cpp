/*
 * Shows a Button's label and icon over a filled shape. Attaching copies both from the host and
 * connects to its change signals; each later change copies them again and asks for a new layout.
 * Measuring and layout read the same paddings, gap and iconPlacement from the host's styles, so a
 * change to one of the two has to be matched in the other. Painting draws just the background,
 * since the label and icon are child widgets.
 */
#include "platform/ui/ButtonSkin.h"

#include "platform/ui/BitmapImage.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Label.h"

#include <QPainter>

namespace platform {

ButtonSkin::ButtonSkin(QWidget* parent) : Skin(parent), _label(new Label(this)), _icon(new BitmapImage(this)) {
    _label->setStyle(QStringLiteral("textAlign"), QStringLiteral("center"));
    // Hidden until syncFromHost() finds an image, so that an empty icon takes no room in measuring
    // or layout.
    _icon->hide();
}

void ButtonSkin::attached() { syncFromHost(); }

void ButtonSkin::syncFromHost() {
    auto* host = qobject_cast<Button*>(hostComponent());
    if (!host) return;
    _label->setText(host->label());
    // Visibility is what measure() and updateDisplayList() go by, so an empty label is hidden, not
    // just left blank.
    _label->setVisible(!host->label().isEmpty());
    // A source set on the host wins over its ready-made icon image.
    if (!host->iconSource().isEmpty())
        _icon->setSource(host->iconSource());
    else
        _icon->setImage(host->icon());
    _icon->setVisible(_icon->hasImage());
    // The handlers below call this method again. Without the flag each change would add another
    // pair of connections, and the work per change would keep growing.
    if (!_connected) {
        _connected = true;
        connect(host, &Button::labelChanged, this, [this] {
            syncFromHost();
            invalidateDisplayList();
        });
        connect(host, &Button::iconChanged, this, [this] {
            syncFromHost();
            invalidateDisplayList();
        });
    }
}

QMargins ButtonSkin::paddings() const {
    const UIComponent* h = hostComponent();
    if (!h) return {};
    return QMargins(DesignMetrics::px(h->styleNumber(QStringLiteral("paddingLeft"), 15)),
                    DesignMetrics::px(h->styleNumber(QStringLiteral("paddingTop"), 12)),
                    DesignMetrics::px(h->styleNumber(QStringLiteral("paddingRight"), 15)),
                    DesignMetrics::px(h->styleNumber(QStringLiteral("paddingBottom"), 12)));
}

QColor ButtonSkin::fillColor() const {
    const UIComponent* h = hostComponent();
    QColor base = h ? h->styleColor(QStringLiteral("chromeColor"), QColor(0xCCCCCC)) : QColor(0xCCCCCC);
    const QString s = currentState();
    // States are matched by their whole name. A host that appends to the names, as ButtonBarButton
    // does, needs a skin with its own fillColor() and stateChanged().
    if (s == u"over") return base.lighter(108);
    if (s == u"down") return base.darker(115);
    return base;
}

void ButtonSkin::stateChanged(const QString& oldState, const QString& newState) {
    // Set on every state change, so that leaving "disabled" brings back full opacity.
    setAlpha(newState == u"disabled" ? 0.5 : 1.0);
    Skin::stateChanged(oldState, newState);
}

void ButtonSkin::styleChanged(const QString& name) {
    Skin::styleChanged(name);
    _label->update();
}

QSize ButtonSkin::measure() const {
    const QMargins m = paddings();
    // An absent part measures 0, not the -1 of an invalid size.
    const QSize l = _label->isVisibleTo(this) ? _label->sizeHint() : QSize(0, 0);
    const QSize i = _icon->isVisibleTo(this) ? _icon->sizeHint() : QSize(0, 0);
    // The gap counts only when both parts are there. At scale 1 with the default styles, a 60 by
    // 20 label and a 24 by 24 icon side by side need 60 + 10 + 24 + 30 = 124 by 24 + 24 = 48; with
    // the icon on top, 60 + 30 = 90 by 20 + 10 + 24 + 24 = 78.
    const int gap = (l.isEmpty() || i.isEmpty()) ? 0 : DesignMetrics::px(hostComponent() ? hostComponent()->styleNumber(QStringLiteral("gap"), 10) : 10);
    const bool top = hostComponent() && hostComponent()->styleString(QStringLiteral("iconPlacement")) == u"top";
    const QSize content = top ? QSize(std::max(l.width(), i.width()), l.height() + gap + i.height())
                              : QSize(l.width() + gap + i.width(), std::max(l.height(), i.height()));
    return QSize(content.width() + m.left() + m.right(), content.height() + m.top() + m.bottom());
}

void ButtonSkin::updateDisplayList(int width, int height) {
    // The label takes the host's text styles; the host is this skin's parent, so they inherit.
    const QRect inner = QRect(0, 0, width, height).marginsRemoved(paddings());
    const bool hasLabel = _label->isVisibleTo(this);
    const bool hasIcon = _icon->isVisibleTo(this);
    const QSize i = hasIcon ? _icon->sizeHint().boundedTo(inner.size()) : QSize();
    const int gap = (hasLabel && hasIcon) ? DesignMetrics::px(hostComponent() ? hostComponent()->styleNumber(QStringLiteral("gap"), 10) : 10) : 0;
    const bool top = hostComponent() && hostComponent()->styleString(QStringLiteral("iconPlacement")) == u"top";
    if (top) {
        const int lh = hasLabel ? _label->sizeHint().height() : 0;
        // Centres icon, gap and label as one block; a block taller than the room starts at the top
        // padding instead of above it.
        const int y = inner.y() + std::max(0, (inner.height() - i.height() - gap - lh) / 2);
        if (hasIcon) _icon->setGeometry(inner.x() + (inner.width() - i.width()) / 2, y, i.width(), i.height());
        if (hasLabel) _label->setGeometry(inner.x(), y + i.height() + gap, inner.width(), lh);
    } else {
        // The icon stays at the left padding and the label takes the remaining width, centring its
        // text there. With 100 pixels inside, an icon of 24 and a gap of 10, the label starts 34
        // in and is 66 wide.
        if (hasIcon) _icon->setGeometry(inner.x(), inner.y() + (inner.height() - i.height()) / 2, i.width(), i.height());
        if (hasLabel)
            _label->setGeometry(inner.x() + i.width() + gap, inner.y(), std::max(0, inner.width() - i.width() - gap),
                                inner.height());
    }
}

void ButtonSkin::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // fillColor() is virtual, so a subclass can change the fill and keep this shape.
    // ButtonBarButtonSkin does so, then paints its badge over the result.
    p.setBrush(fillColor());
    const double radius = hostComponent() ? DesignMetrics::scale() * hostComponent()->styleNumber(QStringLiteral("cornerRadius"), 0) : 0;
    if (radius > 0)
        p.drawRoundedRect(rect(), radius, radius);
    else
        p.drawRect(rect());
}

} // namespace platform
