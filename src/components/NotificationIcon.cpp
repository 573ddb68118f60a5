/*
 * Draws an image with a badge number over its corner. Both setters store the value, call redraw()
 * and then emit their signal, so listeners find the parts already updated. redraw() fills the
 * image and the label, and updateDisplayList() places them from the current size and number. NaN
 * stands for no number and, like 0, hides the mark.
 */
#include "components/NotificationIcon.h"

#include "platform/ui/BitmapImage.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Label.h"

#include <QPainter>
#include <cmath>

using platform::DesignMetrics;

namespace {

// The badge's round mark: drawn by itself so that it needs no skin of its own.
class BadgeMark : public platform::UIComponent {
public:
    explicit BadgeMark(QWidget* parent) : UIComponent(parent) { setStyleName(QStringLiteral("tabBadge")); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(styleColor(QStringLiteral("backgroundColor"), QColor(0xD0021B)));
        // Half the height as radius makes a 30 by 30 mark a circle and a wider one a pill.
        const double r = height() / 2.0;
        p.drawRoundedRect(QRectF(rect()), r, r);
    }
};

} // namespace

// The image is made before the mark, so the mark lies over it; the label sits inside the mark and
// is hidden with it.
NotificationIcon::NotificationIcon(QWidget* parent)
    : UIComponent(parent), _grpContainer(new UIComponent(this)), _iconDisplay(new platform::BitmapImage(_grpContainer)),
      _grpNotification(new BadgeMark(_grpContainer)), _badgeLabel(new platform::Label(_grpNotification)) {
    setObjectName(QStringLiteral("notificationIcon"));
    setAttribute(Qt::WA_TranslucentBackground);
    _grpContainer->setObjectName(QStringLiteral("grpContainer"));
    _iconDisplay->setObjectName(QStringLiteral("iconDisplay"));
    _grpNotification->setObjectName(QStringLiteral("grpNotification"));
    _badgeLabel->setObjectName(QStringLiteral("lblBadge"));
    _badgeLabel->setStyle(QStringLiteral("textAlign"), QStringLiteral("center"));
    _badgeLabel->setStyle(QStringLiteral("fontWeight"), QStringLiteral("bold"));
    // The mark keeps its look wherever the icon sits (a selected tab highlights its label only).
    _badgeLabel->setStyle(QStringLiteral("color"), QColor(Qt::white));
    _badgeLabel->setStyle(QStringLiteral("fontSize"), 20);
    _grpNotification->hide();
}

void NotificationIcon::setIcon(const QImage& icon) {
    if (icon == _icon) return;
    _icon = icon;
    redraw();
    Q_EMIT IconChanged();
}

void NotificationIcon::setBadge(double badge) {
    // NaN never equals itself, so without the second test each repeated NaN would redraw and
    // signal again.
    if (badge == _badge || (std::isnan(badge) && std::isnan(_badge))) return;
    _badge = badge;
    redraw();
    Q_EMIT BadgeChanged();
}

QString NotificationIcon::badgeText() const {
    if (std::isnan(_badge)) return QString();
    return QString::number(_badge, 'g', 10);
}

void NotificationIcon::redraw() {
    _iconDisplay->setImage(_icon);
    const bool mark = !std::isnan(_badge) && _badge != 0;
    _badgeLabel->setText(badgeText());
    _grpNotification->setVisible(mark);
    invalidateDisplayList();
    // A new number can change the mark's width while the icon's size stays the same, so the parts
    // are placed at once.
    updateDisplayList(width(), height());
    update();
}

QSize NotificationIcon::measure() const { return {DesignMetrics::px(WIDTH), DesignMetrics::px(HEIGHT)}; }

void NotificationIcon::updateDisplayList(int width, int height) {
    _grpContainer->setGeometry(0, 0, width, height);
    const int icon = DesignMetrics::px(ICON_SIZE);
    const int iconX = (width - icon) / 2;
    const int iconY = std::max(0, height - icon);
    _iconDisplay->setGeometry(iconX, iconY, icon, icon);
    // The mark starts at the image's top right corner and grows to the right for longer numbers;
    // only when the icon's room ends does it move left.
    const int markH = DesignMetrics::px(MARK_HEIGHT);
    const QFontMetrics fm(_badgeLabel->styleFont());
    const int markW = std::max(markH, fm.horizontalAdvance(badgeText()) + DesignMetrics::px(16));
    // At 140 by 52 design pixels the image spans 46 to 94, so the mark starts at 82 and has 58 to
    // the right; a mark 70 wide starts at 70 instead.
    const int markX = std::min(width - markW, iconX + icon - DesignMetrics::px(MARK_OVERLAP));
    _grpNotification->setGeometry(std::max(0, markX), std::max(0, iconY - markH / 2), markW, markH);
    _badgeLabel->setGeometry(0, 0, markW, markH);
}
