/*
 * Converts between design and device pixels through one scale shared by the whole process. At the
 * initial 0.5, phoneSize() is 375 x 667.
 */
#include "platform/ui/DesignMetrics.h"

#include <cmath>

namespace platform {

namespace {
double& currentScale() {
    static double s = 0.5;
    return s;
}
} // namespace

double DesignMetrics::scale() { return currentScale(); }
// Zero or a negative scale becomes 1.0, which keeps toDesign() from dividing by zero.
void DesignMetrics::setScale(double scale) { currentScale() = scale > 0 ? scale : 1.0; }
int DesignMetrics::px(double designPixels) { return static_cast<int>(std::lround(designPixels * scale())); }
double DesignMetrics::toDesign(double devicePixels) { return devicePixels / scale(); }
QSize DesignMetrics::phoneSize() { return {px(kPhoneWidth), px(kPhoneHeight)}; }

} // namespace platform
