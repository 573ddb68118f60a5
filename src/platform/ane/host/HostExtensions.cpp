/*
 * Fills the ExtensionRegistry with one factory for each native side this machine offers. A factory
 * ignores its string argument, captures nothing and returns a newly made side that its caller
 * owns.
 */
#include "platform/ane/host/HostExtensions.h"

#include "platform/ane/ExtensionRegistry.h"
#include "platform/ane/host/HostAudioManager.h"
#include "platform/ane/host/HostDeviceUtility.h"
#include "platform/ane/host/HostHttpsProxy.h"
#include "platform/ane/kit/HostLocalNotifications.h"
#include "platform/ane/kit/HostPushNotifications.h"

namespace platform::ane {

// Every key is the ExtensionId of the class its factory builds, so the two must be changed
// together; no native side is constructed by the registration itself.
void registerHostExtensions() {
    ExtensionRegistry::registerNativeSide(host::HostDeviceUtility::ExtensionId,
                                          [](const QString&) { return std::make_unique<host::HostDeviceUtility>(); });
    ExtensionRegistry::registerNativeSide(host::HostAudioManager::ExtensionId,
                                          [](const QString&) { return std::make_unique<host::HostAudioManager>(); });
    ExtensionRegistry::registerNativeSide(host::HostHttpsProxy::ExtensionId,
                                          [](const QString&) { return std::make_unique<host::HostHttpsProxy>(); });
    ExtensionRegistry::registerNativeSide(kit::HostPushNotifications::ExtensionId,
                                          [](const QString&) { return std::make_unique<kit::HostPushNotifications>(); });
    ExtensionRegistry::registerNativeSide(kit::HostLocalNotifications::ExtensionId,
                                          [](const QString&) { return std::make_unique<kit::HostLocalNotifications>(); });
}

} // namespace platform::ane
