/*
 * Stacks the icon over the label and paints the badge on top of what ButtonSkin draws. The state
 * name drives the fill, the label's colour and the opacity; paddings, the two parts and their
 * syncing with the host come from ButtonSkin. Layout places the icon and label first, and painting
 * then reads their geometry to find where the badge goes.
 */
#include "platform/ui/ButtonBarButtonSkin.h"

#include "platform/ui/BitmapImage.h"
#include "platform/ui/ButtonBarButton.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Label.h"

#include <QPainter>

namespace platform {

ButtonBarButtonSkin::ButtonBarButtonSkin(QWidget* parent) : ButtonSkin(parent) {}

QColor ButtonBarButtonSkin::fillColor() const {
    // Pressed is tested before selected, so a "downAndSelected" button darkens instead of keeping
    // the light selected fill.
    if (isDownState()) return QColor(0, 0, 0, 60);
    if (isSelectedState()) return QColor(255, 255, 255, 40);
    return QColor(0, 0, 0, 0);
}

void ButtonBarButtonSkin::stateChanged(const QString& oldState, const QString& newState) {
    const UIComponent* h = hostComponent();
    if (h) {
        const QColor normal = h->styleColor(QStringLiteral("color"), Qt::white);
        // The normal colour is the fallback, so a host without highlightTextColor shows the same
        // label colour in both states.
        const QColor highlight = h->styleColor(QStringLiteral("highlightTextColor"), normal);
        labelDisplay()->setStyle(QStringLiteral("color"), isSelectedState() ? highlight : normal);
    }
    // A prefix test, so that "disabledAndSelected" dims too. The call below goes straight to Skin:
    // ButtonSkin::stateChanged() compares the whole name and would set that state back to full
    // opacity.
    setAlpha(newState.startsWith(QStringLiteral("disabled")) ? 0.5 : 1.0);
    Skin::stateChanged(oldState, newState);
}

QSize ButtonBarButtonSkin::measure() const {
    const QMargins m = paddings();
    const QSize l = labelDisplay()->isVisibleTo(this) ? labelDisplay()->sizeHint() : QSize();
    const QSize i = iconDisplay()->isVisibleTo(this) ? iconDisplay()->sizeHint() : QSize();
    return QSize(std::max(l.width(), i.width()) + m.left() + m.right(), l.height() + i.height() + m.top() + m.bottom());
}

void ButtonBarButtonSkin::updateDisplayList(int width, int height) {
    const QRect inner = QRect(0, 0, width, height).marginsRemoved(paddings());
    const bool hasLabel = labelDisplay()->isVisibleTo(this);
    const bool hasIcon = iconDisplay()->isVisibleTo(this);
    const int lh = hasLabel ? labelDisplay()->sizeHint().height() : 0;
    // The label keeps its full height and the icon gets the rest: with 40 pixels inside and a
    // label of 15, the icon is at most 25 high. Width and height are limited separately.
    const QSize i = hasIcon ? iconDisplay()->sizeHint().boundedTo(QSize(inner.width(), std::max(0, inner.height() - lh))) : QSize();
    // Centres the pair: 60 pixels inside, an icon of 30 and a label of 20 leave 5 above. A pair
    // too tall for the room starts at the top padding instead of above it.
    const int top = inner.y() + std::max(0, (inner.height() - i.height() - lh) / 2);
    if (hasIcon) iconDisplay()->setGeometry(inner.x() + (inner.width() - i.width()) / 2, top, i.width(), i.height());
    if (hasLabel) labelDisplay()->setGeometry(inner.x(), top + i.height(), inner.width(), lh);
}

void ButtonBarButtonSkin::paintEvent(QPaintEvent* event) {
    ButtonSkin::paintEvent(event);
    auto* host = qobject_cast<ButtonBarButton*>(hostComponent());
    if (!host || host->badge() == 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = host->styleFont();
    f.setPixelSize(std::max(1, DesignMetrics::px(host->styleNumber(QStringLiteral("badgeFontSize"), 18))));
    f.setBold(true);
    p.setFont(f);
    const QString text = QString::number(host->badge());
    const QFontMetrics fm(f);
    const int d = fm.height() + DesignMetrics::px(4);
    // Never narrower than high, so a short number sits in a circle and a longer one in a pill.
    // With d at 24 and 12 pixels of side room, a text 10 wide gives 24 and one 30 wide gives 42.
    const int w = std::max(d, fm.horizontalAdvance(text) + DesignMetrics::px(12));
    // On the icon's top right corner, or past the end of the label when there is no icon.
    QRect anchor;
    if (iconDisplay()->isVisibleTo(this)) {
        anchor = iconDisplay()->geometry();
    } else {
        const QRect l = labelDisplay()->geometry();
        const int textW = QFontMetrics(labelDisplay()->styleFont()).horizontalAdvance(labelDisplay()->text());
        // The label spans the whole inner width with its text centred, so the text's own width
        // locates its end. The added w / 3 cancels the shift to the left made below, which puts
        // the mark just past the text.
        anchor = QRect(l.center().x() - textW / 2, l.top(), textW + w / 3 + DesignMetrics::px(4), l.height());
    }
    // Overlaps the anchor's corner by a third of the mark's width, but is held inside the skin's
    // right and top edges, where it would be cut off.
    const QRect mark(std::min(anchor.right() - w / 3, width() - w), std::max(0, anchor.top() - d / 3), w, d);
    p.setPen(Qt::NoPen);
    p.setBrush(host->styleColor(QStringLiteral("badgeColor"), QColor(0xD0021B)));
    p.drawRoundedRect(mark, d / 2.0, d / 2.0);
    p.setPen(host->styleColor(QStringLiteral("badgeTextColor"), Qt::white));
    p.drawText(mark, Qt::AlignCenter, text);
}

} // namespace platform
