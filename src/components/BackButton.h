#pragma once

#include "platform/ui/Button.h"

#include <functional>

// The back button of a screen's navigation area: a left chevron, named btnBack. Its
// tap runs the screen's back action, guarded so that a failure is logged and goes no further.
class BackButton : public platform::Button {
    Q_OBJECT
public:
    BackButton(const char* owner, std::function<void()> onBack, QWidget* parent = nullptr);
};
