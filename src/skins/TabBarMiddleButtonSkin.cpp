/*
 * States the border of each button state here, with the same values as the base class defaults.
 */
#include "skins/TabBarMiddleButtonSkin.h"

TabBarMiddleButtonSkin::TabBarMiddleButtonSkin(QWidget* parent) : TabBarButtonSkinBase(parent) {
    upBorderSkin = BorderSkin::TabBorderSkin;
    downBorderSkin = BorderSkin::TabBorderSkin;
    selectedBorderSkin = BorderSkin::TabSelectedBorderSkin;
    selectedDownBorderSkin = BorderSkin::TabBorderSkin;
}
