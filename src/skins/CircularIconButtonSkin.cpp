/*
 * Lays out an icon over a filled circle with an optional label below. measure and
 * updateDisplayList work from the same ring and gap but take the circle's width from different
 * sources: the icon's size hint when measuring, its picture when placing. The label's text and
 * visibility come from the shared base class.
 */
#include "skins/CircularIconButtonSkin.h"

#include "logging/LogHelper.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectGraphic.h"

#include <exception>

using platform::DesignMetrics;

CircularIconButtonSkin::CircularIconButtonSkin(QWidget* parent)
    : IconButtonSkinBase(parent), _click(new platform::RectGraphic(this)) {
    declarePart(QStringLiteral("click"), _click);
    // Sent to the bottom of the stack so that this full-size part does not cover the circle, icon
    // or label.
    _click->lower();
    _fill->setEllipse(true);
    _fill->setFillColor(QColor(0xEEF0F2));
    // A long label (the transfer controls in Spanish or French) takes a second line rather than
    // losing its end.
    _label->setMaxDisplayedLines(2);
}

QRect CircularIconButtonSkin::circle() const { return _fill->geometry(); }

QSize CircularIconButtonSkin::measure() const {
    const int ring = DesignMetrics::px(RING);
    const QSize i = _icon->sizeHint();
    const bool label = !_label->text().isEmpty();
    const QSize l = label ? _label->sizeHint() : QSize(0, 0);
    // The circle's diameter counts for both directions. With px leaving values unchanged, an icon
    // 60 wide gives 60 + 2 * 30 = 120, and a label 20 high makes the height 120 + 12 + 20 = 152.
    const int d = i.width() + 2 * ring;
    return QSize(std::max({21, d, l.width()}), std::max(21, d + (label ? DesignMetrics::px(GAP) + l.height() : 0)));
}

void CircularIconButtonSkin::updateDisplayList(int width, int height) {
    try {
        _label->setStyle(QStringLiteral("fontSize"), getStyle(QStringLiteral("fontSize")));
        _label->setStyle(QStringLiteral("fontFamily"), getStyle(QStringLiteral("fontFamily")));
        const bool label = showLabelIfAny();
        const int ring = DesignMetrics::px(RING);
        const QSize i = _icon->sizeHint();
        const QImage picture = _icon->image();
        // The circle follows the icon's own picture size, whatever it is drawn at.
        const int d = picture.width() + 2 * ring;
        const int iconX = (width - i.width()) / 2;
        _icon->setGeometry(iconX, ring, i.width(), i.height());
        // Centres the circle on the icon: in a skin 200 wide, an icon and picture 60 wide give
        // iconX 70 and a circle of 120 starting at 70 + 30 - 60 = 40.
        _fill->setGeometry(iconX + i.width() / 2 - d / 2, 0, d, d);
        _click->setGeometry(0, 0, width, height);
        if (label) {
            const int y = ring + i.height() + ring + DesignMetrics::px(GAP);
            _label->setStyle(QStringLiteral("textAlign"), QStringLiteral("center"));
            // One line or two, the label starts just under the circle.
            _label->setStyle(QStringLiteral("verticalAlign"), QStringLiteral("top"));
            // The height stops at zero when the skin is too short to reach the label.
            _label->setGeometry(0, y, width, std::max(0, height - y));
        }
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("CircularIconButtonSkin.updateDisplayList:  exception {0}, {1}"), e.what(),
                         "no stack trace");
    }
}
