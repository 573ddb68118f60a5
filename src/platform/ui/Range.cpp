/*
 * Keeps a number within two bounds and refreshes the skin when either changes; moving a bound runs
 * the value through setValue() again.
 */
#include "platform/ui/Range.h"

#include <algorithm>
#include <cmath>

namespace platform {

Range::Range(QWidget* parent) : SkinnableComponent(parent) {}

void Range::setMinimum(double minimum) {
    _minimum = minimum;
    setValue(_value);
    changed();
}

void Range::setMaximum(double maximum) {
    _maximum = maximum;
    setValue(_value);
    changed();
}

void Range::setValue(double value) {
    // std::clamp needs ordered bounds, so while minimum exceeds maximum the value is stored
    // unclamped. With 0 to 50, 80 becomes 50.
    if (!std::isnan(value) && _maximum >= _minimum) value = std::clamp(value, _minimum, _maximum);
    if (value == _value) return;
    _value = value;
    changed();
    Q_EMIT valueChanged();
}

void Range::changed() {
    if (Skin* s = skin()) {
        s->invalidateDisplayList();
        s->update();
    }
}

} // namespace platform
