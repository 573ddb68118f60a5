#pragma once

#include "platform/ui/UIComponent.h"

namespace platform {

class Timer;

// The toolkit's busy spinner: twelve spokes whose brightest one turns while the spinner is
// shown. It runs on a platform::Timer only while visible, so a hidden spinner costs nothing.
class BusyIndicator : public UIComponent {
    Q_OBJECT
public:
    explicit BusyIndicator(QWidget* parent = nullptr);

    int step() const { return _step; }

protected:
    QSize measure() const override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Timer* _timer;
    int _step = 0;
};

} // namespace platform
