/*
 * Keeps one screen record for the whole process, which setScreen replaces and the getters read;
 * until then it is 750 by 1334 at density 320.
 */
#include "platform/runtime/Capabilities.h"

#include <array>
#include <cmath>

namespace platform {

namespace {
struct Screen {
    QSize resolution{750, 1334};
    int density = 320;
};
Screen& screen() {
    static Screen s;
    return s;
}
} // namespace

int Capabilities::screenResolutionX() { return screen().resolution.width(); }
int Capabilities::screenResolutionY() { return screen().resolution.height(); }
int Capabilities::screenDPI() { return screen().density; }

void Capabilities::setScreen(const QSize& resolution, int densityClass) {
    screen().resolution = resolution;
    screen().density = densityClass > 0 ? densityClass : 320;
}

int Capabilities::densityClassFor(double dpi) {
    static constexpr std::array<int, 6> classes{120, 160, 240, 320, 480, 640};
    int best = classes[0];
    // The comparison is strict, so a tie keeps the lower class: 200 is 40 away from both 160 and
    // 240 and gives 160.
    for (int c : classes)
        if (std::abs(c - dpi) < std::abs(best - dpi)) best = c;
    return best;
}

} // namespace platform
