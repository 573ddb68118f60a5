/*
 * Assigns the four state borders explicitly; the values equal the base defaults, so nothing looks
 * different yet.
 */
#include "skins/TabBarLastButtonSkin.h"

TabBarLastButtonSkin::TabBarLastButtonSkin(QWidget* parent) : TabBarButtonSkinBase(parent) {
    upBorderSkin = BorderSkin::TabBorderSkin;
    downBorderSkin = BorderSkin::TabBorderSkin;
    selectedBorderSkin = BorderSkin::TabSelectedBorderSkin;
    selectedDownBorderSkin = BorderSkin::TabBorderSkin;
}
