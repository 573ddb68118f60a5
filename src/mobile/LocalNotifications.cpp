/*
 * Shows an incoming call as an Android notification with accept and reject buttons and turns a
 * button press into a command on the SIP handler. initialise sets up the channel, listens for
 * presses and settles the permission before registering with the service. sendNotification then
 * posts on that channel, and onAction receives the id of the pressed button. Exceptions are caught
 * in each entry point: initialise alerts the user, the others only log.
 */
#include "LocalNotifications.h"

#include "AppShell.h"
#include "ISIPCallHandler.h"
#include "ISoftphone.h"
#include "logging/LogHelper.h"
#include "platform/ane/kit/LocalNotificationService.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/ui/ResourceManager.h"

#include <exception>
#include <stdexcept>

using platform::ane::kit::LocalNotificationService;

namespace {

QString text(const char* key, const QStringList& params = {}) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key), params);
}

} // namespace

// A null service selects the shared instance; passing one substitutes it. Both the softphone and
// the service are kept by reference, so they must outlive this object.
LocalNotifications::LocalNotifications(ISoftphone& softphone, LocalNotificationService* service, QObject* parent)
    : QObject(parent), _softphone(softphone), _service(service ? *service : LocalNotificationService::Instance()) {}

void LocalNotifications::warn(const QString& message) {
    LogHelper::error(QStringLiteral("LocalNotifications.initialise: {0}"), message);
    // The alert needs a current shell; before one exists the message reaches only the log.
    if (AppShell* shell = AppShell::current()) shell->Alert(message, 0, QString());
}

void LocalNotifications::initialise() {
    if (!platform::PlatformProfile::isAndroid()) return;
    try {
        // Thrown to the catch at the end of this method, which logs the text and shows it to the
        // user. Nothing further is set up.
        if (!_service.isSupported()) throw std::runtime_error(text("Softphone_NotificationNotSupportedWarning").toStdString());
        _service.setShowInForeground(true);
        // The id must equal the channelId used in sendNotification, because Android does not show
        // a notification posted to a channel that does not exist.
        _service.addChannel({QString::fromLatin1(CHANNEL_ID), QStringLiteral("silent"), QStringLiteral("assets/Sounds/silence.mp3"), 4});
        _service.applyConfiguration();
        // initialise may run more than once. Without this flag each run would add a connection,
        // and one press would then answer or reject several times.
        if (!_listening) {
            _listening = true;
            connect(&_service, &LocalNotificationService::actionReported, this,
                    [this](const QString& actionId) { onAction(actionId); });
        }
        switch (_service.authorisationStatus()) {
        case LocalNotificationService::Authorisation::Authorised:
            registerWithService();
            break;
        case LocalNotificationService::Authorisation::Denied:
            // A refused permission leads to the system settings when they can be opened, else to a
            // warning. Neither path registers in this run; that takes a later initialise that
            // finds the permission granted.
            if (!_service.canOpenSettings())
                throw std::runtime_error(text("Softphone_NotificationPermissionWarning").toStdString());
            _service.openSettings();
            break;
        default:
            // Connected before the request goes out, so an answer delivered during the request
            // call is not missed. Any answer other than Authorised leaves the service
            // unregistered.
            connect(&_service, &LocalNotificationService::authorisationChanged, this,
                    [this](LocalNotificationService::Authorisation status) {
                        if (status == LocalNotificationService::Authorisation::Authorised) registerWithService();
                    });
            _service.requestAuthorisation();
            break;
        }
    } catch (const std::exception& e) {
        warn(QString::fromUtf8(e.what()));
    }
}

// Catches its own exceptions because it also runs from a signal handler, where Qt does not support
// letting one escape. A failure here is therefore logged without the alert that initialise gives.
void LocalNotifications::registerWithService() {
    try {
        _service.registerService();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("LocalNotifications.register: exception - {0}"), QString::fromUtf8(e.what()));
    }
}

void LocalNotifications::sendNotification(const SipCallPtr& call) {
    if (!platform::PlatformProfile::isAndroid() || !call) return;
    try {
        LocalNotificationService::Notification n;
        // One fixed id for every call: on Android a later post with the same id replaces the
        // earlier notification instead of stacking beside it.
        n.id = NOTIFICATION_ID;
        n.title = QString::fromLatin1(TITLE);
        n.alertText = n.title;
        // The caller's name is outside text: the notification server shows the body plain.
        n.body = text("XIsCalling", {call->DisplayName()}).toHtmlEscaped();
        n.channelId = QString::fromLatin1(CHANNEL_ID);
        n.category = QString::fromLatin1(CALL_NOTIFICATION_CATEGORY);
        n.icon = QStringLiteral("ic_dorvia");
        n.highestPriority = true;
        // The first text of each pair is the id that comes back to onAction, the second the
        // localised button label. Changing an id here without changing the comparison there would
        // leave the button without effect.
        n.actions = {{QString::fromLatin1(ACCEPT_ACTION), text("Softphone_Accept")},
                     {QString::fromLatin1(REJECT_ACTION), text("Softphone_Reject")}};
        // A post can fail by returning false as well as by throwing, so both outcomes are logged.
        if (!_service.notify(n)) LogHelper::error(QStringLiteral("LocalNotifications.sendNotification: not posted"));
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("LocalNotifications.sendNotification: exception - {0}"), QString::fromUtf8(e.what()));
    }
}

void LocalNotifications::cancelNotification() {
    if (!platform::PlatformProfile::isAndroid()) return;
    try {
        // Clears everything this service has posted, not just the call notification, which is why
        // no call id is needed.
        _service.cancelAll();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("LocalNotifications.cancelNotification: exception - {0}"), QString::fromUtf8(e.what()));
    }
}

void LocalNotifications::onAction(const QString& actionId) {
    try {
        ISIPCallHandler* sip = _softphone.SIPHandler();
        // Covers a press that arrives when there is no SIP handler or the call has already gone,
        // such as when the caller hung up first.
        if (!sip || sip->CurrentCallId().isEmpty()) return;
        LogHelper::info(QStringLiteral("LocalNotifications.onAction: {0}"), actionId);
        // The action carries no call id, so the command goes to whichever call is current now. An
        // unknown action id matches neither branch and is only logged.
        if (actionId == QLatin1String(ACCEPT_ACTION))
            sip->answer(sip->CurrentCallId());
        else if (actionId == QLatin1String(REJECT_ACTION))
            sip->reject(sip->CurrentCallId());
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("LocalNotifications.onAction: exception - {0}"), QString::fromUtf8(e.what()));
    }
}
