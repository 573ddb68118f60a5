#include "platform/ane/host/HostExtensions.h"

#include "platform/ane/ExtensionRegistry.h"
#include "platform/ane/host/HostAudioManager.h"
#include "platform/ane/host/HostDeviceUtility.h"

namespace platform::ane {

void registerHostExtensions() {
    ExtensionRegistry::registerNativeSide(host::HostDeviceUtility::ExtensionId,
                                          [](const QString&) { return std::make_unique<host::HostDeviceUtility>(); });
    ExtensionRegistry::registerNativeSide(host::HostAudioManager::ExtensionId,
                                          [](const QString&) { return std::make_unique<host::HostAudioManager>(); });
}

} // namespace platform::ane
