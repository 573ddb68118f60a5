#pragma once

#include "platform/ui/Skin.h"

namespace platform {

// The toolkit's range control: a value between a minimum and a maximum, shown by its skin. The
// value is kept between the two (a value that is not a number stays as it is, for the skin to
// refuse). Its skin state is "normal" or "disabled".
class Range : public SkinnableComponent {
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
public:
    explicit Range(QWidget* parent = nullptr);

    double minimum() const { return _minimum; }
    void setMinimum(double minimum);
    double maximum() const { return _maximum; }
    void setMaximum(double maximum);
    double value() const { return _value; }
    void setValue(double value);

Q_SIGNALS:
    void valueChanged();

private:
    void changed();
    double _minimum = 0;
    double _maximum = 100;
    double _value = 0;
};

} // namespace platform
