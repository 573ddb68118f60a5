#pragma once

#include <QSize>

namespace platform {

// What the device's screen is: its resolution in device pixels and its runtime density class
// (120, 160, 240, 320, 480 or 640). On the desktop the device is the phone-sized window, so the
// application reports that window here; tests set what they need.
class Capabilities {
public:
    static int screenResolutionX();
    static int screenResolutionY();
    static int screenDPI();
    static void setScreen(const QSize& resolution, int densityClass);
    // The density class nearest to dpi.
    static int densityClassFor(double dpi);
};

} // namespace platform
