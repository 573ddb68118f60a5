#pragma once

#include "platform/ui/ViewClass.h"

#include <QPointer>
#include <QVariant>

namespace platform {

class View;

// One entry of a navigator's stack: the screen's class, its data and navigation context, and
// the screen itself while it exists. A covered screen is discarded; its data (as the screen
// last held it) stays here and a new screen is made from it when it is uncovered.
struct ViewDescriptor {
    ViewClass viewClass;
    QVariant data;
    QVariant context;
    QPointer<View> instance;
};

} // namespace platform
