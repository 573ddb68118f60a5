/*
 * Lays out an icon above its text, centred as one block over a fill that covers the skin. The
 * constructor configures the parts inherited from the base class, and the two layout methods work
 * from their size hints. The spacing in measure and in updateDisplayList has to be changed
 * together.
 */
#include "skins/MainMenuItemSkin.h"

#include "platform/ui/BitmapImage.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectGraphic.h"

using platform::DesignMetrics;

MainMenuItemSkin::MainMenuItemSkin(QWidget* parent) : IconButtonSkinBase(parent) {
    setMinimumSize(0, 0);
    setStates({QStringLiteral("showsCaret"), QStringLiteral("disabled"), QStringLiteral("down"), QStringLiteral("over"),
               QStringLiteral("up")});
    setOverride(QStringLiteral("down"), QStringLiteral("iconDisplay"), QStringLiteral("alpha"), 0.75);
    setOverride(QStringLiteral("down"), QStringLiteral("labelDisplay"), QStringLiteral("style:color"), QColor(0xB0B2B4));
    _fill->setFillColor(QColor(0xF4F5F6));
    _label->setStyle(QStringLiteral("textAlign"), QStringLiteral("center"));
}

QSize MainMenuItemSkin::measure() const {
    const QSize i = _icon->sizeHint();
    const QSize l = _label->sizeHint();
    // Of the 30 design pixels in height, 10 are the gap between icon and text and 20 are left to
    // share above and below.
    return QSize(std::max(i.width(), l.width()) + DesignMetrics::px(20), i.height() + l.height() + DesignMetrics::px(30));
}

void MainMenuItemSkin::updateDisplayList(int width, int height) {
    _fill->setGeometry(0, 0, width, height);
    const QSize i = _icon->sizeHint();
    const int lh = _label->sizeHint().height();
    // When the skin is too short the block starts at the top edge and the text overflows below.
    const int top = std::max(0, (height - i.height() - lh - DesignMetrics::px(10)) / 2);
    _icon->setGeometry((width - i.width()) / 2, top, i.width(), i.height());
    _label->setGeometry(0, top + i.height() + DesignMetrics::px(10), width, lh);
}
