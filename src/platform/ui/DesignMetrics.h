#pragma once

#include <QSize>

namespace platform {

// Every size in the client is in design pixels at density 320. The desktop window is a phone of
// 750 x 1334 design pixels shown at scale 0.5; tests run at scale 1 so figures can be asserted as is.
class DesignMetrics {
public:
    static constexpr int kDensity = 320;
    static constexpr int kPhoneWidth = 750;
    static constexpr int kPhoneHeight = 1334;

    static double scale();
    static void setScale(double scale);
    static int px(double designPixels);  // design pixels to device pixels at the current scale
    static double toDesign(double devicePixels);  // device pixels back to design pixels
    static QSize phoneSize();            // the window's size in device pixels
};

} // namespace platform
