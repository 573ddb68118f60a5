/*
 * Draws a tab bar button that borrows the badge icon widget of its tab. adoptNotificationIcon
 * finds the tab through the host's data and moves the icon into this skin; it runs on attaching,
 * on label or icon changes and in each layout pass. Measuring and layout prefer the borrowed icon
 * to the button's own picture. stateChanged stores the border that paintEvent later draws.
 */
#include "skins/TabBarButtonSkinBase.h"

#include "logging/LogHelper.h"
#include "util/Helpers.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/ButtonBar.h"
#include "platform/ui/ButtonBarButton.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Label.h"
#include "components/NotificationIcon.h"
#include "components/TabIconSource.h"

#include <QPainter>

using platform::DesignMetrics;

TabBarButtonSkinBase::TabBarButtonSkinBase(QWidget* parent)
    : ButtonBarButtonSkin(parent), _paddingTop(PADDING_TOP), _paddingBottom(PADDING_BOTTOM + Helpers::appBottomPadding()) {
    setAttribute(Qt::WA_TranslucentBackground);
}

TabBarButtonSkinBase::~TabBarButtonSkinBase() {
    // The icon belongs to its tab: hand it back before this skin's children are deleted.
    if (_notificationIcon && _notificationIcon->parentWidget() == this) {
        _notificationIcon->hide();
        _notificationIcon->setParent(_iconOwner);
    }
}

void TabBarButtonSkinBase::attached() {
    ButtonBarButtonSkin::attached();
    if (auto* host = qobject_cast<platform::Button*>(hostComponent())) {
        // A button is given its tab after it is made; its label and icon arrive with it.
        connect(host, &platform::Button::labelChanged, this, [this] { adoptNotificationIcon(); });
        connect(host, &platform::Button::iconChanged, this, [this] { adoptNotificationIcon(); });
    }
    // Also tried at once, for a host that already has its tab.
    adoptNotificationIcon();
}

void TabBarButtonSkinBase::adoptNotificationIcon() {
    auto* host = qobject_cast<platform::ButtonBarButton*>(hostComponent());
    if (!host) return;
    // A bar makes its buttons again as tabs are added; the ones it dropped must let go.
    platform::ButtonBar* bar = nullptr;
    for (QWidget* w = host->parentWidget(); w && !bar; w = w->parentWidget()) bar = qobject_cast<platform::ButtonBar*>(w);
    // The bar must still hold this very button at its index. A replaced button finds its successor
    // there and stops, so the two do not keep pulling the icon from each other.
    if (!bar || bar->buttonAt(host->itemIndex()) != host) return;
    auto* tab = qobject_cast<QWidget*>(host->data().value<QObject*>());
    // A dynamic_cast of null gives null, so a host without a tab ends up with no icon, just like a
    // tab that offers none.
    auto* source = dynamic_cast<TabIconSource*>(tab);
    NotificationIcon* icon = source ? source->tabIcon() : nullptr;
    // The second test catches the same icon having been moved to another parent. When nothing has
    // changed the block is skipped; as updateDisplayList calls this method, invalidating without a
    // change would request another layout from every pass.
    if (icon != _notificationIcon || (icon && icon->parentWidget() != this)) {
        _notificationIcon = icon;
        _iconOwner = tab;
        if (icon) {
            icon->setParent(this);
            // Qt hides a widget when its parent changes, so it has to be shown again.
            icon->show();
        }
        invalidateSize();
        invalidateDisplayList();
    }
    // The button's own picture of the tab image gives way to the badge icon.
    if (holdsIcon()) iconDisplay()->hide();
}

void TabBarButtonSkinBase::stateChanged(const QString& oldState, const QString& newState) {
    try {
        const bool selected = newState.contains(QStringLiteral("Selected"));
        const bool pressed = newState.contains(QStringLiteral("down"));
        _border = selected ? (pressed ? selectedDownBorderSkin : selectedBorderSkin) : (pressed ? downBorderSkin : upBorderSkin);
        // True when exactly one of the two holds: pressing an unselected tab highlights its text,
        // and pressing the selected one takes the highlight away.
        _highlighted = selected != pressed;
        if (const platform::UIComponent* h = hostComponent()) {
            const QColor normal = h->styleColor(QStringLiteral("color"), Qt::white);
            // Falls back to the normal colour, so a host without a highlight style shows no
            // difference.
            const QColor highlight = h->styleColor(QStringLiteral("highlightTextColor"), normal);
            labelDisplay()->setStyle(QStringLiteral("color"), _highlighted ? highlight : normal);
        }
        setAlpha(newState.startsWith(QStringLiteral("disabled")) ? 0.5 : 1.0);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("TabBarButtonSkinBase.stateChanged:  exception {0}, {1}"), e.what(), "");
    }
    // Calls Skin directly, bypassing any handling in the nearer base ButtonBarButtonSkin. It
    // stands outside the try so that it also runs after a caught exception.
    Skin::stateChanged(oldState, newState);
}

QSize TabBarButtonSkinBase::measure() const {
    const int top = DesignMetrics::px(_paddingTop);
    const int bottom = DesignMetrics::px(_paddingBottom);
    QSize icon;
    if (holdsIcon())
        icon = _notificationIcon->sizeHint();
    else if (iconDisplay()->isVisibleTo(this))
        icon = iconDisplay()->sizeHint();
    const QSize label = labelDisplay()->isVisibleTo(this) ? labelDisplay()->sizeHint() : QSize();
    const int w = std::max({DesignMetrics::px(DEFAULT_WIDTH), icon.width(), label.width()});
    // The default height is a floor; paddings, icon and label stacked together can exceed it.
    const int h = std::max(DesignMetrics::px(DEFAULT_HEIGHT), top + icon.height() + label.height() + bottom);
    return {w, h};
}

void TabBarButtonSkinBase::updateDisplayList(int width, int height) {
    // Must precede the placement below, which depends on whether a badge icon is held.
    adoptNotificationIcon();
    const int top = DesignMetrics::px(_paddingTop);
    const int bottom = DesignMetrics::px(_paddingBottom);
    // Icon at the top padding, label on the bottom padding: not centred as one block.
    if (holdsIcon()) {
        const QSize s = _notificationIcon->sizeHint();
        _notificationIcon->setGeometry((width - s.width()) / 2, top, s.width(), s.height());
    } else if (iconDisplay()->isVisibleTo(this)) {
        // The button's own picture is capped to the space between the paddings, width and height
        // separately: 64 by 64 in a space of 50 by 40 becomes 50 by 40. The badge icon above keeps
        // its full size hint.
        const QSize s = iconDisplay()->sizeHint().boundedTo(QSize(width, std::max(0, height - top - bottom)));
        iconDisplay()->setGeometry((width - s.width()) / 2, top, s.width(), s.height());
    }
    if (labelDisplay()->isVisibleTo(this)) {
        const int lh = labelDisplay()->sizeHint().height();
        // Measured up from the bottom: a height of 100, a padding of 10 and a label of 20 put it
        // at 70.
        labelDisplay()->setGeometry(0, height - bottom - lh, width, lh);
    }
}

void TabBarButtonSkinBase::drawBorder(QPainter& p, BorderSkin border) const {
    const platform::UIComponent* h = hostComponent();
    const QColor line = h ? h->styleColor(QStringLiteral("borderColor"), QColor(0x0B1B33)) : QColor(0x0B1B33);
    // Other borders get just the side lines. The fill goes down first, then the accent strip over
    // its top, and the lines last, over the ends of both.
    if (border == BorderSkin::TabSelectedBorderSkin) {
        const QColor fill = h ? h->styleColor(QStringLiteral("selectedColor"), QColor(0x24497D)) : QColor(0x24497D);
        const QColor accent = h ? h->styleColor(QStringLiteral("accentColor"), QColor(0x4FA3E0)) : QColor(0x4FA3E0);
        p.fillRect(rect(), fill);
        p.fillRect(QRect(0, 0, width(), std::max(1, DesignMetrics::px(5))), accent);
    }
    // Neighbouring buttons overlap by one pixel, so their side lines coincide.
    p.fillRect(QRect(0, 0, 1, height()), line);
    p.fillRect(QRect(width() - 1, 0, 1, height()), line);
}

void TabBarButtonSkinBase::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 0));
    drawBorder(p, _border);
}
