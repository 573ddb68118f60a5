/*
 * Positions one child widget inside a clipping viewport. The setters store an element, paddings or
 * a horizontal offset and then call place(), which moves the widget to padding minus rounded
 * scroll position.
 */
#include "platform/ui/ClipGroup.h"

#include <cmath>

namespace platform {

ClipGroup::ClipGroup(QWidget* parent) : Viewport(parent) {}

void ClipGroup::setElement(QWidget* element) {
    _element = element;
    if (!element) return;
    element->setParent(this);
    element->show();
    place();
}

void ClipGroup::setAnchors(const QMargins& paddings) {
    _anchors = paddings;
    place();
}

void ClipGroup::setHorizontalScrollPosition(double x) {
    if (x == _h) return;
    _h = x;
    place();
}

int ClipGroup::contentWidth() const {
    return (_element ? _element->width() : 0) + _anchors.left() + _anchors.right();
}

int ClipGroup::contentHeight() const {
    return (_element ? _element->height() : 0) + _anchors.top() + _anchors.bottom();
}

// With a left padding of 10 and a horizontal position of 25.4, the element's x is 10 - 25 = -15.
void ClipGroup::place() {
    if (!_element) return;
    _element->move(_anchors.left() - static_cast<int>(std::lround(_h)),
                   _anchors.top() - static_cast<int>(std::lround(verticalScrollPosition())));
}

} // namespace platform
