#pragma once

#include "platform/ui/Button.h"

#include <functional>

// The back button of a screen's navigation area: a left chevron, named btnBack. The chevron
// alone, so that the screen's title keeps the room in every language. Given a back action, its
// tap runs it guarded, so that a failure is logged and goes no further; without one, the screen
// listens to the button itself.
class BackButton : public platform::Button {
    Q_OBJECT
public:
    explicit BackButton(QWidget* parent = nullptr);
    BackButton(const char* owner, std::function<void()> onBack, QWidget* parent = nullptr);
};
