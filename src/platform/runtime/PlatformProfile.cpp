/*
 * Keeps one process-wide profile, Android until set() changes it, and builds the manufacturer text
 * from that profile plus the name of the operating system underneath.
 */
#include "platform/runtime/PlatformProfile.h"

#include <QSysInfo>

namespace platform {

namespace {
PlatformProfile::Kind& kind() {
    static PlatformProfile::Kind k = PlatformProfile::Kind::Android;
    return k;
}
} // namespace

PlatformProfile::Kind PlatformProfile::current() { return kind(); }
void PlatformProfile::set(Kind k) { kind() = k; }

QString PlatformProfile::manufacturer() {
    const QString os = QSysInfo::prettyProductName();
    return (isIOS() ? QStringLiteral("iOS (") : QStringLiteral("Android Linux (")) + os + QLatin1Char(')');
}

} // namespace platform
