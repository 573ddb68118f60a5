/*
 * Sets up a button bar whose tabs come from three factories, for the first, middle and last
 * position, and are placed by a custom horizontal layout. The constructor calls createChildren,
 * which fills in just what is missing, so a repeated call keeps the existing factories and layout.
 * Painting lays the chrome colour over what the base skin drew; child widgets are painted by Qt
 * afterwards, on top of it.
 */
#include "skins/TabbedViewNavigatorTabBarSkin.h"

#include "logging/LogHelper.h"
#include "platform/ui/ButtonBarButton.h"
#include "platform/ui/StyleManager.h"
#include "skins/CustomTabBarHorizontalLayout.h"
#include "skins/TabBarFirstButtonSkin.h"
#include "skins/TabBarLastButtonSkin.h"
#include "skins/TabBarMiddleButtonSkin.h"

#include <QPainter>

namespace {

// The bar stores instances of this template as its factories, so each call gives a new button with
// a skin of its own.
template <class SkinType>
platform::ButtonBarButton* makeTabButton() {
    auto* button = new platform::ButtonBarButton;
    button->setStyleName(QStringLiteral("tabButton"));
    button->setSkin(new SkinType);
    return button;
}

} // namespace

TabbedViewNavigatorTabBarSkin::TabbedViewNavigatorTabBarSkin(QWidget* parent) : ButtonBarSkin(parent) {
    // The host builds its buttons as soon as the skin is attached, so the factories and the
    // layout must be in place from the start.
    createChildren();
}

void TabbedViewNavigatorTabBarSkin::createChildren() {
    try {
        if (!firstButton) firstButton = makeTabButton<TabBarFirstButtonSkin>;
        if (!lastButton) lastButton = makeTabButton<TabBarLastButtonSkin>;
        if (!middleButton) middleButton = makeTabButton<TabBarMiddleButtonSkin>;
        // The cast fails for a missing layout as well as for one of another type, so either is
        // replaced.
        if (!qobject_cast<CustomTabBarHorizontalLayout*>(dataGroupLayout())) {
            auto* layout = new CustomTabBarHorizontalLayout;
            layout->hiddenIndicies = QList<int>{5, 6};
            layout->setGap(-1);
            setDataGroupLayout(layout);
        }
        dataGroupMade = true;
        ButtonBarSkin::createChildren();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("TabbedViewNavigatorTabBarSkin.createChildren:  exception {0}, {1}"), e.what(), "");
    }
}

CustomTabBarHorizontalLayout* TabbedViewNavigatorTabBarSkin::tabLayout() const {
    return qobject_cast<CustomTabBarHorizontalLayout*>(dataGroupLayout());
}

void TabbedViewNavigatorTabBarSkin::registerSkinClass() {
    platform::StyleManager::instance().registerSkinClass(SKIN_CLASS, [] { return new TabbedViewNavigatorTabBarSkin; });
}

void TabbedViewNavigatorTabBarSkin::stateChanged(const QString& oldState, const QString& newState) {
    setAlpha(newState == QStringLiteral("disabled") ? 0.5 : 1.0);
    ButtonBarSkin::stateChanged(oldState, newState);
}

void TabbedViewNavigatorTabBarSkin::paintEvent(QPaintEvent* event) {
    ButtonBarSkin::paintEvent(event);
    const platform::UIComponent* h = hostComponent();
    if (!h) return;
    QColor chrome = h->styleColor(QStringLiteral("chromeColor"), QColor(0x0F2444));
    const QVariant alpha = h->getStyle(QStringLiteral("backgroundAlpha"));
    // The style is limited to the range 0 to 1: a backgroundAlpha of 1.7 paints opaque.
    chrome.setAlphaF(alpha.isValid() ? static_cast<float>(std::clamp(alpha.toDouble(), 0.0, 1.0)) : 1.0f);
    QPainter(this).fillRect(rect(), chrome);
}
