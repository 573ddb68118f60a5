/*
 * Sets the icon at the left edge and gives the label the rest of the row, with the fill behind
 * both. measure and updateDisplayList apply the same gap rule, so a skin given its measured size
 * has room for both parts.
 */
#include "skins/HorizontalIconButtonSkin.h"

#include "logging/LogHelper.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectGraphic.h"

#include <exception>

using platform::DesignMetrics;

HorizontalIconButtonSkin::HorizontalIconButtonSkin(QWidget* parent) : IconButtonSkinBase(parent) {
    setOverride(QStringLiteral("down"), QStringLiteral("labelDisplay"), QStringLiteral("style:color"), QColor(0xB0B2B4));
}

QSize HorizontalIconButtonSkin::measure() const {
    const QSize i = _icon->sizeHint();
    const bool label = !_label->text().isEmpty();
    const QSize l = label ? _label->sizeHint() : QSize(0, 0);
    // The gap counts only between two parts that exist. With px leaving values unchanged, an icon
    // 40 wide and a label of 100 need 40 + 16 + 100 = 156.
    const int gap = label && !i.isEmpty() ? DesignMetrics::px(GAP) : 0;
    return QSize(std::max(21, i.width() + gap + l.width()), std::max({21, i.height(), l.height()}));
}

void HorizontalIconButtonSkin::updateDisplayList(int width, int height) {
    try {
        _label->setStyle(QStringLiteral("fontSize"), getStyle(QStringLiteral("fontSize")));
        _label->setStyle(QStringLiteral("fontFamily"), getStyle(QStringLiteral("fontFamily")));
        const bool label = showLabelIfAny();
        _fill->setGeometry(0, 0, width, height);
        // Width and height are limited separately: a 40 by 40 icon in a skin 30 high gets 40 by
        // 30.
        const QSize i = _icon->sizeHint().boundedTo(QSize(width, height));
        _icon->setGeometry(0, (height - i.height()) / 2, i.width(), i.height());
        if (label) {
            const int x = i.width() + (i.isEmpty() ? 0 : DesignMetrics::px(GAP));
            // When the icon uses up the width, the label gets zero width, not a negative one.
            _label->setGeometry(x, 0, std::max(0, width - x), height);
        }
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("HorizontalIconButtonSkin.updateDisplayList:  exception {0}, {1}"), e.what(),
                         "no stack trace");
    }
}
