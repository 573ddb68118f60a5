#pragma once

#include "platform/ui/BoxLayout.h"

namespace platform {

// A BoxLayout that places its widgets left to right.
class HorizontalLayout : public BoxLayout {
public:
    explicit HorizontalLayout(QWidget* parent = nullptr) : BoxLayout(Direction::Horizontal, parent) {}
};

} // namespace platform
