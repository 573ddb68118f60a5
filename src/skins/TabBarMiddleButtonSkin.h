#pragma once

#include "skins/TabBarButtonSkinBase.h"

// The middle tab button: the plain border, the selected border while selected.
class TabBarMiddleButtonSkin : public TabBarButtonSkinBase {
    Q_OBJECT
public:
    explicit TabBarMiddleButtonSkin(QWidget* parent = nullptr);
};
