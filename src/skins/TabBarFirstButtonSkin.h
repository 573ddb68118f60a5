#pragma once

#include "skins/TabBarButtonSkinBase.h"

// The first tab button: the plain border, the selected border while selected.
class TabBarFirstButtonSkin : public TabBarButtonSkinBase {
    Q_OBJECT
public:
    explicit TabBarFirstButtonSkin(QWidget* parent = nullptr);
};
