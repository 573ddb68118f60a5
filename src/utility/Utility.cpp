/*
 * Connects callers to a native extension through one static context that the instances share.
 * Without a native side the object acts as a default implementation, whose calls return at once or
 * give no value. Otherwise startScreenListener begins turning status events into UtilityEvents,
 * with the key taken from the lookup, until dispose ends the listening.
 */
#include "utility/Utility.h"

#include "platform/ane/ExtensionContext.h"
#include "platform/ane/ExtensionRegistry.h"
#include "platform/ane/InvalidContextError.h"
#include "platform/ane/StatusEvent.h"
#include "platform/runtime/PlatformProfile.h"
#include "utility/UtilityEvent.h"

#include <stdexcept>

using platform::ane::ExtensionContext;
using platform::ane::StatusEvent;

std::shared_ptr<ExtensionContext> Utility::_extContext;

bool Utility::hasContext() { return _extContext && !_extContext->isDisposed(); }

Utility::Utility() {
    _defaultImplementation = !platform::ane::ExtensionRegistry::hasNativeSide(ExtensionId);
    if (_defaultImplementation) return;
    _utilityIdLookup = std::make_unique<UtilityIdLookup>();
    // The extension has a native side on Android only.
    if (platform::PlatformProfile::isAndroid() && !hasContext())
        _extContext = ExtensionContext::createExtensionContext(ExtensionId, QString());
}

Utility::~Utility() = default;

void Utility::startScreenListener() {
    if (_defaultImplementation || _disposed || !hasContext()) return;
    // One listener per instance, however often it is started.
    _listening = std::make_unique<QObject>();
    // Registered before the native call below, so a status sent during that call already finds its
    // listener.
    _extContext->addEventListener(
        StatusEvent::STATUS,
        [this](platform::Event& event) {
            if (auto* status = dynamic_cast<StatusEvent*>(&event)) onStatus(*status);
        },
        _listening.get());
    _extContext->call(QStringLiteral("onUtilityListenStart"));
}

void Utility::onStatus(const StatusEvent& event) {
    if (event.code() != UtilityEvent::UtilityEventHandler || !_utilityIdLookup) return;
    UtilityEvent report(UtilityEvent::UtilityEventHandlerId, _utilityIdLookup->getAppKey(event.level()));
    dispatchEvent(report);
}

// An empty result means no native side or a reply that is not a DeviceInfo; another platform or a
// missing context throws instead.
std::optional<DeviceInfo> Utility::getDeviceInfo() {
    if (_defaultImplementation) return std::nullopt;
    if (!platform::PlatformProfile::isAndroid()) throw std::runtime_error("getDeviceInfo is only supported on Android");
    if (!hasContext()) throw platform::ane::InvalidContextError("Utility.getDeviceInfo: no extension context");
    return DeviceInfo::fromReply(_extContext->call(QStringLiteral("getDeviceInfo")));
}

void Utility::dispose() {
    if (_defaultImplementation || _disposed) return;
    _disposed = true;
    // The listener's owner goes first, before the context and the lookup that its callback relies
    // on.
    _listening.reset();
    _extContext.reset();
    if (_utilityIdLookup) _utilityIdLookup->cleanup();
    _utilityIdLookup.reset();
}
