#pragma once

#include "platform/ui/View.h"

#include <QPointer>

namespace platform {
class BitmapImage;
class Timer;
} // namespace platform

// The first screen of the start-up tab: the launch image over the whole screen with neither
// action bar nor tab bar. SPLASH_TIMEOUT_MILLISECONDS after its content is made it shows the
// homepage tab, unless the call screen is up by then; removing the page cancels that. It carries
// no error strip: an error raised meanwhile waits for the first screen after it.
class LoadingPage : public platform::View {
    Q_OBJECT
public:
    static constexpr int SPLASH_TIMEOUT_MILLISECONDS = 1000;

    LoadingPage();

    platform::BitmapImage* imgSplashScreen() const { return _image; }
    // The image's place in design pixels, as computed from the screen.
    QRectF splashGeometry() const { return _designGeometry; }

protected:
    void updateDisplayList(int width, int height) override;

private:
    void placeImage();

    platform::BitmapImage* _image;
    QRectF _designGeometry;
    QPointer<platform::Timer> _timer;
};
