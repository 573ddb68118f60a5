#pragma once

#include "platform/ui/View.h"

#include <QPointer>

namespace platform {
class Timer;
}

// The first screen of the start-up tab: the launch screen, over the whole screen with neither
// action bar nor tab bar. SPLASH_TIMEOUT_MILLISECONDS after it is created it shows the homepage
// tab, unless the call screen is up by then; removing the page cancels that.
class LoadingPage : public platform::View {
    Q_OBJECT
public:
    static constexpr int SPLASH_TIMEOUT_MILLISECONDS = 1000;

    LoadingPage();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<platform::Timer> _timer;
};
