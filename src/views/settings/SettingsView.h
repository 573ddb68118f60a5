#pragma once

#include "views/BaseView.h"

// The settings hub, the entry to every settings screen.
class SettingsView : public BaseView {
    Q_OBJECT
public:
    SettingsView();
};
