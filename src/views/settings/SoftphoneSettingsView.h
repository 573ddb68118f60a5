#pragma once

#include "views/BaseView.h"

// The softphone settings screen, opened from the dial pad's softphone-error control. It tells
// the user how the softphone stands (its status line) until its settings rows are built.
class SoftphoneSettingsView : public BaseView {
    Q_OBJECT
public:
    SoftphoneSettingsView();
};
