#pragma once

#include <QVariant>

namespace platform {

// What a popped screen hands to the screen that comes back beneath it: the object its
// createReturnObject() made and the navigation context it was pushed with.
struct ViewReturnObject {
    QVariant object;
    QVariant context;
    bool isNull() const { return !object.isValid() && !context.isValid(); }
};

} // namespace platform
