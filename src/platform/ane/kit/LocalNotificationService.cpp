/*
 * Turns typed calls from the application into named calls on an extension context, packing
 * structured arguments as compact JSON, and turns the context's status events back into Qt
 * signals. Channels and the foreground choice only gather in this object until applyConfiguration
 * sends them, so they have to be set before that call. Every function call goes through
 * isSupported first, which covers a missing or disposed context.
 */
#include "platform/ane/kit/LocalNotificationService.h"

#include "platform/ane/ExtensionContext.h"
#include "platform/ane/StatusEvent.h"
#include "platform/ane/kit/HostLocalNotifications.h"
#include "platform/logging/Log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace platform::ane::kit {

namespace {

const logging::Logger& log() { return logging::Log::getLogger(QStringLiteral("platform.kit.notifications")); }

QString compact(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

} // namespace

// The inline constant in the included header is defined earlier in this unit, so it is initialised
// before this copy is made.
const QString LocalNotificationService::ExtensionId = HostLocalNotifications::ExtensionId;

// As this instance is never deleted, the destructor and its dispose call run only for services
// made with the public constructor.
LocalNotificationService& LocalNotificationService::Instance() {
    static auto* service = new LocalNotificationService();  // lives for the process
    return *service;
}

LocalNotificationService::LocalNotificationService(QObject* parent) : QObject(parent) {
    _context = ExtensionContext::createExtensionContext(ExtensionId, QString());
    // The context is created only here, so a service that starts without one reports no support
    // for its whole life.
    if (!_context) {
        log().info(QStringLiteral("LocalNotificationService: no local-notification extension"));
        return;
    }
    // Passing this as owner drops the listener with the service; the context is shared and may
    // outlive it, and the lambda would then use a dead pointer.
    _context->addEventListener(StatusEvent::STATUS, [this](Event& e) { onStatus(e); }, this);
}

LocalNotificationService::~LocalNotificationService() {
    if (_context && !_context->isDisposed()) _context->dispose();
}

bool LocalNotificationService::isSupported() const {
    // The order matters: the null and disposed tests must pass before the native side is asked.
    // The answer is not cached, so a context disposed later is noticed at the next call.
    return _context && !_context->isDisposed() && _context->call(QStringLiteral("isSupported")).toBool();
}

// Channels are unique by id, and a repeated id replaces the old entry in its place. Adding "a",
// "b" and then a new "a" leaves the new "a" first and "b" second.
void LocalNotificationService::addChannel(const Channel& channel) {
    for (Channel& c : _channels) {
        if (c.id == channel.id) {
            c = channel;
            return;
        }
    }
    _channels.append(channel);
}

// Sends the complete channel list each time, not the changes since the last call.
void LocalNotificationService::applyConfiguration() {
    if (!isSupported()) return;
    QJsonArray channels;
    for (const Channel& c : _channels)
        channels.append(QJsonObject{{QStringLiteral("id"), c.id},
                                    {QStringLiteral("name"), c.name},
                                    {QStringLiteral("sound"), c.soundPath},
                                    {QStringLiteral("importance"), c.importance}});
    _context->call(QStringLiteral("setup"),
                   {compact(QJsonObject{{QStringLiteral("showInForeground"), _showInForeground},
                                        {QStringLiteral("channels"), channels}})});
}

// Any other text, including "not_determined", "unknown" and an empty answer, counts as not
// determined.
LocalNotificationService::Authorisation LocalNotificationService::authorisationFrom(const QString& text) {
    if (text == QLatin1String("authorised")) return Authorisation::Authorised;
    if (text == QLatin1String("denied")) return Authorisation::Denied;
    return Authorisation::NotDetermined;
}

LocalNotificationService::Authorisation LocalNotificationService::authorisationStatus() const {
    if (!isSupported()) return Authorisation::NotDetermined;
    return authorisationFrom(_context->call(QStringLiteral("authorisationStatus")).toString());
}

// Without support nothing is sent and no authorisationChanged follows, so a caller should check
// isSupported before waiting for the signal.
void LocalNotificationService::requestAuthorisation() {
    if (isSupported()) _context->call(QStringLiteral("requestAuthorisation"));
}

void LocalNotificationService::openSettings() {
    log().info(QStringLiteral("LocalNotificationService: no notification settings to open on this machine"));
}

bool LocalNotificationService::registerService() {
    return isSupported() && _context->call(QStringLiteral("register")).toBool();
}

bool LocalNotificationService::notify(const Notification& n) {
    if (!isSupported()) return false;
    QJsonArray actions;
    // The identifier given here is the text that comes back through actionReported when the user
    // picks the button.
    for (const auto& [id, label] : n.actions)
        actions.append(QJsonObject{{QStringLiteral("identifier"), id}, {QStringLiteral("title"), label}});
    // HostLocalNotifications reads id, title, body, priority and actions, and passes over the
    // other keys. The key names must match on both sides, as a missing one is silently read as
    // empty.
    const QJsonObject json{{QStringLiteral("id"), n.id},
                           {QStringLiteral("title"), n.title},
                           {QStringLiteral("alert"), n.alertText},
                           {QStringLiteral("body"), n.body},
                           {QStringLiteral("channel"), n.channelId},
                           {QStringLiteral("category"), n.category},
                           {QStringLiteral("icon"), n.icon},
                           {QStringLiteral("priority"), n.highestPriority ? QStringLiteral("max") : QStringLiteral("default")},
                           {QStringLiteral("actions"), actions}};
    return _context->call(QStringLiteral("notify"), {compact(json)}).toBool();
}

void LocalNotificationService::cancelAll() {
    if (isSupported()) _context->call(QStringLiteral("cancelAll"));
}

// Listeners receive the base Event type, so the cast sorts out events that carry no code or level.
// Codes other than the two below are ignored.
void LocalNotificationService::onStatus(Event& event) {
    const auto* status = dynamic_cast<const StatusEvent*>(&event);
    if (!status) return;
    if (status->code() == QLatin1String("ACTION"))
        emit actionReported(status->level());
    else if (status->code() == QLatin1String("AUTHORISATION_CHANGED"))
        emit authorisationChanged(authorisationFrom(status->level()));
}

} // namespace platform::ane::kit
