/*
 * Sets the border for each of the four button states, repeating the values the base starts with.
 */
#include "skins/TabBarFirstButtonSkin.h"

TabBarFirstButtonSkin::TabBarFirstButtonSkin(QWidget* parent) : TabBarButtonSkinBase(parent) {
    upBorderSkin = BorderSkin::TabBorderSkin;
    downBorderSkin = BorderSkin::TabBorderSkin;
    selectedBorderSkin = BorderSkin::TabSelectedBorderSkin;
    selectedDownBorderSkin = BorderSkin::TabBorderSkin;
}
