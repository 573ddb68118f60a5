#pragma once

#include "platform/ui/Button.h"

// The action bar's back button of a screen: "‹" and the text of "Back", named "btnBack".
class BackButton : public platform::Button {
    Q_OBJECT
public:
    explicit BackButton(QWidget* parent = nullptr);
};
