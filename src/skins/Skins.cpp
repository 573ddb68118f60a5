/*
 * Fills the style manager's table of skin names and factories. Classes with a registerSkinClass of
 * their own supply name and factory themselves; the rest are entered here with a literal name and
 * a lambda. A name can produce its skin only once its registration has run, so this belongs before
 * the first lookup.
 */
#include "skins/Skins.h"

#include "platform/ui/StyleManager.h"
#include "skins/AlertContainer.h"
#include "skins/BraskActionBar.h"
#include "skins/BraskButtonSkin.h"
#include "skins/BraskViewMenuSkin.h"
#include "skins/ButtonBarSkin.h"
#include "skins/ButtonContainer.h"
#include "skins/CircularIconButtonSkin.h"
#include "skins/HorizontalIconButtonSkin.h"
#include "skins/IconButtonSkin.h"
#include "skins/ImageLoadingSkin.h"
#include "skins/ItemButtonSkin.h"
#include "skins/KeypadButtonSkin.h"
#include "skins/MainMenuItemSkin.h"
#include "skins/ProfileImageSkin.h"
#include "skins/TabbedViewNavigatorTabBarSkin.h"
#include "skins/TextAreaSkin.h"

void Skins::registerAll() {
    auto& styles = platform::StyleManager::instance();
    TabbedViewNavigatorTabBarSkin::registerSkinClass();
    ButtonBarSkin::registerSkinClass();
    BraskButtonSkin::registerSkinClass();
    KeypadButtonSkin::registerSkinClass();
    IconButtonSkin::registerSkinClass();
    BraskActionBar::registerSkinClass();
    AlertContainer::registerSkinClass();
    ButtonContainer::registerSkinClass();
    ProfileImageSkin::registerSkinClass();
    // These strings are the lookup keys: renaming a class does not change them, and changing one
    // here breaks the styles that use the old name. Each call of a factory makes a new skin
    // without a parent, so two buttons do not share one.
    styles.registerSkinClass(QStringLiteral("HorizontalIconButtonSkin"), [] { return new HorizontalIconButtonSkin; });
    styles.registerSkinClass(QStringLiteral("CircularIconButtonSkin"), [] { return new CircularIconButtonSkin; });
    styles.registerSkinClass(QStringLiteral("ItemButtonSkin"), [] { return new ItemButtonSkin; });
    styles.registerSkinClass(QStringLiteral("ImageLoadingSkin"), [] { return new ImageLoadingSkin; });
    styles.registerSkinClass(QStringLiteral("MainMenuItemSkin"), [] { return new MainMenuItemSkin; });
    styles.registerSkinClass(QStringLiteral("BraskViewMenuSkin"), [] { return new BraskViewMenuSkin; });
    styles.registerSkinClass(QStringLiteral("TextAreaSkin"), [] { return new TextAreaSkin; });
}
