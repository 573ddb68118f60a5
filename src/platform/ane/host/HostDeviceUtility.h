#pragma once

#include "platform/ane/NativeSide.h"

#include <QString>
#include <QVariantMap>

namespace platform::ane::host {

// The device utility's native side on this machine: the device facts from QSysInfo and the
// primary screen, and screen-off/on reports. A desktop has no screen power button of its own,
// so the reports are raised through raiseScreenState (tests, a developer's tools).
class HostDeviceUtility : public NativeSide {
public:
    static inline const QString ExtensionId = QStringLiteral("net.veltro.utility");
    static inline const QString StatusCode = QStringLiteral("UTILITY_EVENT_HANDLER");
    static inline const QString ScreenOff = QStringLiteral("Platform_Screen_Off");
    static inline const QString ScreenOn = QStringLiteral("Platform_Screen_On");

    HostDeviceUtility();
    ~HostDeviceUtility() override;

    // Reports the screen going on or off to every native side whose listener has been started.
    static void raiseScreenState(bool on);

    // The ten device facts, keyed by the DeviceInfo field names.
    static QVariantMap deviceFacts();

    bool listening() const { return _listening; }

private:
    static void raiseScreenStatus(const QString& level);

    bool _listening = false;
};

} // namespace platform::ane::host
