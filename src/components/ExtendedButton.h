#pragma once

#include "platform/ui/Button.h"

namespace platform {
class Timer;
}

// A button that also reports a press held for a second: "pressAndHold" on itself, raised only
// when something listens for it. The click that ends such a press is swallowed unless
// pressAndHoldCancelsClick is off.
class ExtendedButton : public platform::Button {
    Q_OBJECT
public:
    static inline const QString PRESS_AND_HOLD = QStringLiteral("pressAndHold");
    static constexpr int PRESS_AND_HOLD_DELAY = 1000;

    explicit ExtendedButton(QWidget* parent = nullptr);
    explicit ExtendedButton(const QString& label, QWidget* parent = nullptr);

    bool pressAndHoldCancelsClick() const { return _pressAndHoldCancelsClick; }
    void setPressAndHoldCancelsClick(bool cancels) { _pressAndHoldCancelsClick = cancels; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void onTimer();

    bool _pressAndHoldCancelsClick = true;
    bool _fired = false;
    platform::Timer* _timer;
};
