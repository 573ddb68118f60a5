#pragma once

#include "platform/ane/NativeSide.h"

#include <memory>

namespace platform::ane::kit {

class DesktopNotifications;

// The kit's local-notification service on this machine, over the desktop's notification
// service (DesktopNotifications). Functions: isSupported() -> bool, setup(descriptionJson),
// authorisationStatus() -> "authorised", requestAuthorisation(), register() -> bool,
// notify(notificationJson) -> bool, cancelAll(). A notification is
// {"id", "title", "body", "channel", "category", "priority" ("max" for the highest),
//  "actions": [{"identifier", "title"}]}. Status "ACTION" (level: the action's identifier)
// when the user picks one; "AUTHORISATION_CHANGED" after a request.
class HostLocalNotifications : public NativeSide {
public:
    static inline const QString ExtensionId = QStringLiteral("net.dorvia.kit.LocalNotifications");

    HostLocalNotifications();
    ~HostLocalNotifications() override;

private:
    QVariant notify(const QString& json);

    std::unique_ptr<DesktopNotifications> _desktop;
};

} // namespace platform::ane::kit
