#pragma once

#include "platform/ui/BoxLayout.h"

namespace platform {

// A BoxLayout that places its widgets top to bottom.
class VerticalLayout : public BoxLayout {
public:
    explicit VerticalLayout(QWidget* parent = nullptr) : BoxLayout(Direction::Vertical, parent) {}
};

} // namespace platform
