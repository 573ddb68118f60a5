#pragma once

#include "platform/ui/UIComponent.h"

#include <algorithm>

namespace platform {

// Content that scrolls vertically inside its own bounds: a Scroller moves it by setting
// verticalScrollPosition (device pixels; 0 shows the top, maxVerticalScrollPosition() the bottom).
// Positions beyond either end are allowed, so content can be pulled past its top (negative
// positions) or bottom and spring back; the scroller decides when to bring it back.
class Viewport : public UIComponent {
    Q_OBJECT
    Q_PROPERTY(double verticalScrollPosition READ verticalScrollPosition WRITE setVerticalScrollPosition NOTIFY
                   verticalScrollPositionChanged)
public:
    explicit Viewport(QWidget* parent = nullptr);

    double verticalScrollPosition() const { return _position; }
    void setVerticalScrollPosition(double position);
    virtual int contentHeight() const = 0;
    int maxVerticalScrollPosition() const { return std::max(0, contentHeight() - height()); }

Q_SIGNALS:
    void verticalScrollPositionChanged(double position);
    void contentHeightChanged();

protected:
    virtual void scrollPositionChanged() = 0;

private:
    double _position = 0;
};

} // namespace platform
