/*
 * Stores the scroll position and, only when the value differs, runs the subclass hook and then
 * emits the change signal.
 */
#include "platform/ui/Viewport.h"

#include "platform/runtime/Timer.h"

namespace platform {

Viewport::Viewport(QWidget* parent) : UIComponent(parent) {}

void Viewport::setVerticalScrollPosition(double position) {
    if (position == _position) return;
    _position = position;
    guarded("Viewport.scrollPositionChanged", [&] { scrollPositionChanged(); });
    Q_EMIT verticalScrollPositionChanged(position);
}

} // namespace platform
