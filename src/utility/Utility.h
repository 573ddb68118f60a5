#pragma once

#include "platform/events/EventDispatcher.h"
#include "utility/DeviceInfo.h"
#include "utility/UtilityIdLookup.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace platform::ane {
class ExtensionContext;
class StatusEvent;
} // namespace platform::ane

// The bridge to the device utility extension: the device description and, once the screen
// listener runs, a UtilityEvent for every screen-off and screen-on report. Instances are made
// freely and share one extension context. Where the extension does not exist at all, an
// instance behaves as the extension's default implementation: it does nothing and describes
// no device.
class Utility : public platform::EventDispatcher {
public:
    static inline const QString ExtensionId = QStringLiteral("net.veltro.utility");

    Utility();
    ~Utility() override;

    void startScreenListener();
    // Throws off Android ("getDeviceInfo is only supported on Android") and without a context
    // (platform::ane::InvalidContextError); nothing when the reply is not a device description.
    std::optional<DeviceInfo> getDeviceInfo();
    void dispose();

private:
    static bool hasContext();
    void onStatus(const platform::ane::StatusEvent& event);

    static std::shared_ptr<platform::ane::ExtensionContext> _extContext;
    std::unique_ptr<UtilityIdLookup> _utilityIdLookup;
    bool _disposed = false;
    bool _defaultImplementation = false;
    // Owns this instance's listener on the shared context, which outlives the instance.
    std::unique_ptr<QObject> _listening;
};
