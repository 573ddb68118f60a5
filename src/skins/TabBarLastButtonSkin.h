#pragma once

#include "skins/TabBarButtonSkinBase.h"

// The last tab button: the plain border, the selected border while selected.
class TabBarLastButtonSkin : public TabBarButtonSkinBase {
    Q_OBJECT
public:
    explicit TabBarLastButtonSkin(QWidget* parent = nullptr);
};
