/*
 * Sets the action bar's layout sizes from the design density, spaces its action buttons when
 * attached, and paints the whole bar in one color taken from the host's styles.
 */
#include "skins/BraskActionBar.h"

#include "logging/LogHelper.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/StyleManager.h"

#include <QPainter>
#include <exception>

BraskActionBar::BraskActionBar(QWidget* parent) : ActionBarSkin(parent) {
    const QPair<int, int> sizes = sizesForDensity(platform::DesignMetrics::kDensity);
    layoutContentGroupHeight = sizes.first;
    layoutTitleGroupHorizontalPadding = sizes.second;
    layoutBorderSize = 0;
    layoutShadowHeight = 0;
}

void BraskActionBar::registerSkinClass() {
    platform::StyleManager::instance().registerSkinClass(SKIN_CLASS, [] { return new BraskActionBar; });
}

// Returns the content height first, then the title padding; a density without an exact match, such
// as 280, gets {48, 13}.
QPair<int, int> BraskActionBar::sizesForDensity(int density) {
    if (density == 320) return {90, 26};
    if (density == 240) return {72, 20};
    return {48, 13};
}

void BraskActionBar::attached() {
    try {
        ActionBarSkin::attached();
        actionGroupLayout()->setGap(platform::DesignMetrics::px(ACTION_GAP));
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("BraskActionBar.createChildren:  exception {0}, {1}"), e.what(), "no stack trace");
    }
}

void BraskActionBar::paintEvent(QPaintEvent*) {
    const platform::UIComponent* h = hostComponent();
    if (!h) return;
    QColor chrome = h->styleColor(QStringLiteral("chromeColor"), QColor(0x484848));
    // Clamping keeps the alpha in the range QColor accepts: a style value of 1.5 paints opaque,
    // -0.2 fully transparent.
    chrome.setAlphaF(static_cast<float>(std::clamp(h->styleNumber(QStringLiteral("backgroundAlpha"), 1), 0.0, 1.0)));
    QPainter(this).fillRect(rect(), chrome);
}
