/*
 * Turns signals from a native push extension into registrations, user data changes, events and UI
 * actions. Commands go out through callExtension, and the extension's answers come back as status
 * events to onStatus, so registering is spread over several callbacks instead of one call. A push
 * message is parsed by readMessage into a notification part and an application payload, then
 * handleNotification picks an action by the payload's "__type". The code expects initialise to run
 * first for each session, because it stores the session and builds the service description that
 * deRegister requires. Application functions are reached through the static hooks, which are
 * checked for being set before use.
 */
#include "NotificationHandler.h"

#include "AppShell.h"
#include "Preferences.h"
#include "Telephony.h"
#include "User.h"
#include "WCF.h"
#include "dto/ClientDeviceInfo.h"
#include "dto/ClientSession.h"
#include "events/ChatEvent.h"
#include "events/PresenceEvent.h"
#include "logging/LogHelper.h"
#include "platform/ane/ExtensionContext.h"
#include "platform/ane/StatusEvent.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/runtime/Timer.h"
#include "platform/storage/ApplicationStore.h"
#include "platform/ui/ResourceManager.h"
#include "util/json/JsonEncoder.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <exception>
#include <stdexcept>

namespace {

// Owning pointer to the single instance. Instance fills it, resetInstance clears it, and the
// constructor reads it to refuse a second object.
NotificationHandler* g_handler = nullptr;

// A push message's texts are bounded: anything longer is not a message of this server.
constexpr qsizetype kMaxPayloadChars = 256 * 1024;

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// A member as text: texts as they are, numbers in their shortest form, anything else null.
QString memberText(const QJsonObject& o, const char* name) {
    // An absent member gives an undefined value, which fails each type test below and ends as a
    // null QString. Callers can therefore tell a missing member (null) from an empty text, and
    // presence depends on that difference.
    const QJsonValue v = o.value(QLatin1String(name));
    if (v.isString()) return v.toString();
    if (v.isDouble()) {
        // The bound is 2^53, below which a double holds every whole number exactly, so an id sent
        // as 42 becomes "42" and not a form with an exponent or fraction.
        const double d = v.toDouble();
        // Whole numbers in their integer form, but only where the conversion is exact.
        if (std::fabs(d) < 9007199254740992.0 && d == std::trunc(d)) return QString::number(qint64(d));
        // Fractions and very large numbers get 17 significant digits, enough to read back the same
        // double; 0.1 becomes "0.10000000000000001".
        return QString::number(d, 'g', 17);
    }
    if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

// No member of a message this server sends is longer: ids, names and one line of text.
constexpr qsizetype kMaxMemberChars = 4096;

// Looks at the object's direct text members; nested objects and arrays are not descended into.
// Exactly 4096 characters still pass, 4097 throw.
void checkMembers(const QJsonObject& o) {
    for (auto it = o.begin(); it != o.end(); ++it)
        if (it.value().isString() && it.value().toString().size() > kMaxMemberChars)
            throw std::runtime_error("a member of the message is too long");
}

// Parses JSON text into an object; throws for text that is not a JSON object.
QJsonObject parseObject(const QString& text, const char* what) {
    // The length is tested before the text is converted and parsed, so an oversized text costs
    // neither. The name in what ends up in the logged error, which is how a maintainer tells the
    // outer message from a nested one.
    if (text.size() > kMaxPayloadChars) throw std::runtime_error(std::string(what) + " is too long");
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw std::runtime_error(std::string(what) + " is not a JSON object");
    return doc.object();
}

// Like parseObject but also accepts an array, which is the form mapLegacyValues works on. A result
// that is neither array nor object comes back as a null value instead of throwing.
QJsonValue parseValue(const QString& text, const char* what) {
    if (text.size() > kMaxPayloadChars) throw std::runtime_error(std::string(what) + " is too long");
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) throw std::runtime_error(std::string(what) + " is not JSON");
    if (doc.isArray()) return doc.array();
    if (doc.isObject()) return doc.object();
    return QJsonValue();
}

// Optional settings are left out of the object when not passed, so "not given" stays distinct from
// 0 or false. For example, default_channel has only id and name, while presence_channel carries
// importance 0 and both vibration and lights as false.
QJsonObject channel(const char* id, const char* name, const char* sound = nullptr, std::optional<int> importance = {},
                    std::optional<bool> vibrationAndLights = {}) {
    QJsonObject c{{QStringLiteral("id"), QString::fromLatin1(id)}, {QStringLiteral("name"), QString::fromLatin1(name)}};
    if (sound) c.insert(QStringLiteral("sound"), QString::fromLatin1(sound));
    if (importance) c.insert(QStringLiteral("importance"), *importance);
    // One argument drives both members, so a channel cannot have vibration and lights set
    // differently through this helper.
    if (vibrationAndLights) {
        c.insert(QStringLiteral("vibration"), *vibrationAndLights);
        c.insert(QStringLiteral("lights"), *vibrationAndLights);
    }
    return c;
}

// Returns a borrowed pointer, null while there is no current AppShell. Both callers test for null
// and carry on without the store.
platform::ApplicationStore* applicationStore() {
    AppShell* shell = AppShell::current();
    return shell ? &shell->persistenceManager() : nullptr;
}

} // namespace

NotificationHandler& NotificationHandler::Instance() {
    // The constructor runs before the assignment, so it still sees a null g_handler and does not
    // throw.
    if (!g_handler) g_handler = new NotificationHandler();  // lives for the process
    return *g_handler;
}

void NotificationHandler::resetInstance() {
    // Deleting runs the destructor, which disposes the extension context. References obtained
    // earlier from Instance dangle after this, and the hooks must be cleared separately because
    // they live outside the object.
    delete g_handler;
    g_handler = nullptr;
    hooks() = Hooks{};
}

// The hooks are a function-local static, so they can be filled before the handler exists and are
// shared by whichever instance is current.
NotificationHandler::Hooks& NotificationHandler::hooks() {
    static Hooks h;
    return h;
}

NotificationHandler::NotificationHandler() {
    if (g_handler)
        throw std::logic_error(
            "NotificationHandler is a singleton. Please use NotificationHandler.Instance to access this class.");
}

NotificationHandler::~NotificationHandler() {
    // The STATUS listener captures a raw this pointer, so the context is shut down together with
    // the handler.
    if (_extension) _extension->dispose();
}

// Creates the extension context on first use and again if it has been disposed. Throws
// std::runtime_error when no context can be made; initialise, authoriseAndRegister and deRegister
// catch that themselves.
QVariant NotificationHandler::callExtension(const QString& function, const QVariantList& args) {
    if (!_extension || _extension->isDisposed()) {
        _extension = platform::ane::ExtensionContext::createExtensionContext(PUSH_EXTENSION_ID);
        if (!_extension) throw std::runtime_error("the push-notification extension is not available");
        // Attached only when a new context is created, so repeated calls do not add listeners and
        // each status is handled once. The cast relies on STATUS events being StatusEvent objects.
        _extension->addEventListener(platform::ane::StatusEvent::STATUS, [this](platform::Event& e) {
            onStatus(static_cast<const platform::ane::StatusEvent&>(e));
        });
    }
    return _extension->call(function, args);
}

// ---- set-up ---------------------------------------------------------------------------------------

void NotificationHandler::updateProjectIdOverride(const QString& senderId) {
    // The stored id is read by initialise and takes effect only when a service is built; a service
    // already set up keeps its sender id. Without a store the value is dropped silently.
    platform::ApplicationStore* store = applicationStore();
    if (!store) return;
    store->setProperty(QString::fromLatin1(GCM_PROJECT_ID_OVERRIDE), senderId);
    store->save();
}

// Builds the description that initialise sends to the extension as JSON. Outside Android the
// "channels" member is still present, as an empty array.
QJsonObject NotificationHandler::buildService(const QString& senderId, bool gcm) const {
    QJsonObject service{{QStringLiteral("kind"), gcm ? QStringLiteral("GCM") : QStringLiteral("FCM")},
                        {QStringLiteral("senderId"), senderId},
                        {QStringLiteral("sandbox"), false},
                        {QStringLiteral("showInForeground"), false}};
    QJsonArray channels;
    if (platform::PlatformProfile::isAndroid()) {
        channels.append(channel("default_channel", "default"));
        channels.append(channel("call_routing_channel", "callRouting", "assets/Sounds/callAlert_loop.mp3"));
        channels.append(channel("chat_channel", "chat"));
        channels.append(channel("presence_channel", "presence", nullptr, 0, false));
        channels.append(channel("missed_call_channel", "missedCall"));
        channels.append(channel("voicemail_channel", "voicemail"));
        channels.append(channel("voip_channel", "call", "assets/Sounds/callAlert_loop.mp3", 4));
        // callRouting compares against this id, and LocalNotifications::CHANNEL_ID holds the same
        // text, so a rename has to be made in all three places.
        channels.append(channel("silent_channel", "silent", "assets/Sounds/silence.mp3", 4, false));
    }
    service.insert(QStringLiteral("channels"), channels);
    return service;
}

void NotificationHandler::initialise(ClientSession* sessionData) {
    // Stored before the early returns, because doRegister reads the token-update flag from the
    // newest session even when the service was set up for an earlier one.
    _sessionData = sessionData;
    QString senderId;
    if (platform::ApplicationStore* store = applicationStore()) {
        const QVariant v = store->getProperty(QString::fromLatin1(GCM_PROJECT_ID_OVERRIDE));
        // An override that is stored but empty leaves senderId empty, and the default id is then
        // used, the same as with no override.
        if (v.isValid() && !v.isNull()) senderId = v.toString();
    }
    if (senderId.isEmpty()) senderId = QString::fromLatin1(DEFAULT_GCM_SENDER_ID);

    // A filled _service marks set-up as done, so later sessions do not send "setup" again. They
    // register again only if deRegister has asked for it.
    if (_service) {
        LogHelper::info(QStringLiteral("NotificationHandler.initialise: FCM Already initialised"));
        // After a deregistration the new session's server must get the token too.
        if (_registerAtNextSession) {
            _registerAtNextSession = false;
            authoriseAndRegister();
        }
        return;
    }
    if (senderId.isEmpty()) {
        LogHelper::error(QStringLiteral("NotificationHandler.initialise: GCM sender ID not configured - skipping initialisation"));
        return;
    }
    try {
        const bool forceGcm = Preferences::GetCurrentPreferences(QStringLiteral("NotificationHandler.initialise")).ForceGCM;
        // With ForceGCM on, the support question is skipped by short-circuit and the service is
        // built with kind "GCM"; otherwise the extension must first confirm "FCM".
        if (!forceGcm && !callExtension(QStringLiteral("isSupported"), {QStringLiteral("FCM")}).toBool()) {
            LogHelper::error(QStringLiteral("*** Notifications not supported ***"));
            return;
        }
        _service = buildService(senderId, forceGcm);
        const QString description = QString::fromUtf8(QJsonDocument(*_service).toJson(QJsonDocument::Compact));
        callExtension(QStringLiteral("setup"), {description});
        authoriseAndRegister();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("NotificationHandler.initialise: FCM Error initialising notifications:\n {0} \n {1}"),
                         errorText(e), QString());
    }
}

// Registers at once only when permission is already given. For "not_determined" it requests
// permission and leaves registration to a later AUTHORISATION_CHANGED status in onStatus. With
// another status it opens the device settings, if the extension says it can. Exceptions are logged
// here, so callers see no failure.
void NotificationHandler::authoriseAndRegister() {
    try {
        const QString status = callExtension(QStringLiteral("authorisationStatus")).toString();
        if (status == QLatin1String("authorised")) {
            doRegister();
        } else if (status == QLatin1String("not_determined")) {
            callExtension(QStringLiteral("requestAuthorisation"));
        } else if (callExtension(QStringLiteral("canOpenDeviceSettings")).toBool()) {
            callExtension(QStringLiteral("openDeviceSettings"));
        }
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("NotificationHandler.authoriseAndRegister: FCM Error registering for notifications:\n {0} \n {1}"),
                         errorText(e), QString());
    }
}

// Asks for a token, or first drops the old one when the session demands a new token. In that case
// the steps are: unregister, wait for the UNREGISTERED status, then authoriseAndRegister, which
// comes back here with the flag cleared. It has no catch of its own, so exceptions reach the
// caller.
void NotificationHandler::doRegister() {
    if (_sessionData && _sessionData->RequiresGcmTokenUpdate()) {
        // Cleared before unregistering; if it stayed set, the second pass through this method
        // would unregister again instead of asking for a token.
        _sessionData->setRequiresGcmTokenUpdate(false);
        // Must be set before deRegister, which reads it to tell a token renewal from a plain
        // deregistration.
        _isReregisterPending = true;
        deRegister();
        return;
    }
    // The result only says whether the attempt was made. The token itself arrives later with a
    // REGISTERED or CHANGED status.
    const bool attempted = callExtension(QStringLiteral("register")).toBool();
    LogHelper::info(QStringLiteral("NotificationHandler.register: {0}"), attempted);
}

// Does nothing until a service has been set up. _service is kept afterwards, so the next
// initialise takes its already-initialised path and registers from there.
void NotificationHandler::deRegister() {
    if (!_service) return;
    try {
        callExtension(QStringLiteral("unregister"));
        // Skipped during a token renewal, where the UNREGISTERED status triggers the new
        // registration without waiting for another session. It is also skipped when the call
        // throws.
        if (!_isReregisterPending) _registerAtNextSession = true;
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("NotificationHandler.deRegister: {0}"), errorText(e));
    }
}

// Receives what the extension reports. The meaning of the event's level depends on its code: an
// authorisation status, a token for REGISTERED and CHANGED, or the message's JSON text for
// NOTIFICATION.
void NotificationHandler::onStatus(const platform::ane::StatusEvent& event) {
    const QString& code = event.code();
    platform::guarded("NotificationHandler.onStatus", [&] {
        if (code == QLatin1String("AUTHORISATION_CHANGED")) {
            const QString status = event.level();
            if (status == QLatin1String("authorised") || status == QLatin1String("not_determined"))
                doRegister();
            else
                LogHelper::info(QStringLiteral("NotificationHandler: authorisation {0}"), status);
        } else if (code == QLatin1String("REGISTERED") || code == QLatin1String("CHANGED")) {
            sendRegistration(event.level());
        } else if (code == QLatin1String("UNREGISTERED")) {
            // Only a renewal started by doRegister continues to a new registration here; after a
            // plain deregistration this status has no effect. Clearing the flag first lets a later
            // plain deregistration be recognised as such.
            if (_isReregisterPending) {
                _isReregisterPending = false;
                authoriseAndRegister();
            }
        } else if (code == QLatin1String("REGISTRATION_FAILED")) {
            if (AppShell* shell = AppShell::current()) shell->Alert(QStringLiteral("Unable to register for Push Notifications."), 0, QString());
        } else if (code == QLatin1String("NOTIFICATION")) {
            onNotification(event.level());
        } else {
            // Registering, registration and notification errors: their details may quote the
            // payload, so only the kind is logged.
            LogHelper::info(QStringLiteral("NotificationHandler: {0}"), code);
        }
    });
}

void NotificationHandler::sendRegistration(const QString& token) {
    // On Android the request carries ClientFramework 1 and MessageFormat 2, elsewhere 0 and 0;
    // DeliveryService is 1 on both. The template has no quotation marks around its text values, so
    // they must go through JsonEncoder::quote. The multi-argument arg call replaces all places in
    // one pass, so a "%2" inside the token is not taken for a placeholder.
    const bool android = platform::PlatformProfile::isAndroid();
    // Members in the server's order (a QJsonObject would sort them).
    const QString text = QStringLiteral("{\"Token\":%1,\"ClientFramework\":%2,\"MessageFormat\":%3,\"DeliveryService\":%4,"
                                        "\"DeviceIdentifier\":%5,\"AppID\":%6}")
                             .arg(JsonEncoder::quote(token), QString::number(android ? 1 : 0),
                                  QString::number(android ? Android_Standard : Apple), QString::number(FirebaseCloudMessaging),
                                  JsonEncoder::quote(ClientDeviceInfo().ClientID),
                                  JsonEncoder::quote(QCoreApplication::applicationName()));
    const WCF::Token request = WCF::Instance().RegisterPushToken(text);
    if (!request) return;
    // The callbacks capture nothing, so they do not depend on this handler still existing when the
    // server answers.
    request->addResponder({[](const platform::net::ResultEvent&) {
                               LogHelper::info(QStringLiteral("NotificationHandler.sendRegistration: the server took the registration"));
                           },
                           [](const platform::net::FaultEvent& fault) {
                               LogHelper::error(QStringLiteral("NotificationHandler.sendRegistration: fault {0} {1}"),
                                                fault.statusCode(), fault.fault.faultDetail);
                               if (AppShell* shell = AppShell::current())
                                   shell->Alert(platform::ResourceManager::Instance().getString(QStringLiteral("resources"),
                                                                                                QStringLiteral("ServiceError")),
                                                0, QString());
                           }});
}

// ---- messages -------------------------------------------------------------------------------------

std::pair<QJsonObject, QJsonObject> NotificationHandler::mapLegacyValues(const QJsonValue& values) {
    // Finds the first "touchAction" entry and takes its params[0][0].scheme object as the source
    // of the application payload. For example,
    // [{"name":"touchAction","params":[[{"scheme":{"__type":"Chat","ChatID":"7"}}]]}] gives an
    // empty notification part and the payload {"__type":"Chat","ChatID":"7"}.
    QJsonObject payload;
    QJsonObject dvm;
    try {
        const QJsonArray entries = values.toArray();
        QJsonObject source;
        bool found = false;
        for (const QJsonValue& entry : entries) {
            if (entry.toObject().value(QLatin1String("name")).toString() != QLatin1String("touchAction")) continue;
            // A missing level does not throw: Qt returns undefined values for absent members and
            // out-of-range indexes, and these convert to empty arrays or objects. The source is
            // then empty and so is the result.
            source = entry.toObject().value(QLatin1String("params")).toArray().at(0).toArray().at(0).toObject()
                         .value(QLatin1String("scheme")).toObject();
            found = true;
            break;
        }
        if (!found) {
            LogHelper::error(QStringLiteral("NotificationHandler.mapLegacyValues: no touchAction entry"));
            return {payload, dvm};
        }
        const QString type = memberText(source, "__type");
        // Kept for types without a branch below too, so handleNotification can still choose an
        // action for them.
        if (source.contains(QLatin1String("__type"))) dvm.insert(QStringLiteral("__type"), source.value(QLatin1String("__type")));
        auto copy = [&](const char* name) {
            // Values keep their JSON type, so a numeric ChatID stays a number here and is turned
            // into text later by memberText.
            if (source.contains(QLatin1String(name))) dvm.insert(QLatin1String(name), source.value(QLatin1String(name)));
        };
        if (type == QLatin1String("VoipCall")) {
            copy("CallingParty");
            for (const QJsonValue& entry : entries)
                if (entry.toObject().value(QLatin1String("name")).toString() == QLatin1String("setContentTitle")) {
                    // The first parameter of the first "setContentTitle" entry becomes the
                    // notification text: params ["Incoming"] gives alert "Incoming".
                    payload.insert(QStringLiteral("alert"), entry.toObject().value(QLatin1String("params")).toArray().at(0));
                    break;
                }
        } else if (type == QLatin1String("Voicemail")) {
            copy("messages");
        } else if (type == QLatin1String("Chat")) {
            copy("ChatID");
        } else if (type == QLatin1String("PresenceChange")) {
            copy("NewProfileID");
            copy("Info");
            copy("DndNum");
        }
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("NotificationHandler.mapLegacyValues: {0}"), errorText(e));
    }
    return {payload, dvm};
}

std::optional<NotificationHandler::Message> NotificationHandler::readMessage(const QString& text, bool android, QString* why) {
    const QJsonObject message = parseObject(text, "the push message");
    // Ends the reading with no message and a reason. The caller may pass a null why if it does not
    // need the reason.
    auto drop = [why](const char* reason) -> std::optional<Message> {
        if (why) *why = QString::fromLatin1(reason);
        return std::nullopt;
    };
    // Each successful return goes through this, so both parts have had their text lengths checked
    // before any action sees them; a text that is too long throws instead of being dropped with a
    // reason.
    auto checked = [](Message m) -> std::optional<Message> {
        checkMembers(m.payload);
        checkMembers(m.dvmPayload);
        return m;
    };
    if (!android) {
        if (!message.value(QLatin1String("aps")).isObject())
            return drop("NotificationHandler.onNotification:Invalid Ios notification message no 'aps' member");
        // On iOS the application's members sit beside "aps", so the whole message serves as the
        // application payload.
        return checked(Message{message.value(QLatin1String("aps")).toObject(), message});
    }
    if (!message.value(QLatin1String("data")).isObject())
        return drop("NotificationHandler.onNotification:Invalid Android notification message no 'data' member");
    const QJsonObject data = message.value(QLatin1String("data")).toObject();
    // In this form both parts are JSON texts inside the JSON, hence the second parse. It is tested
    // first, so a message with both "user_custom" and "values" is read as this form.
    if (data.value(QLatin1String("user_custom")).isString()) {
        QJsonObject dvm = parseObject(data.value(QLatin1String("user_custom")).toString(), "data.user_custom");
        if (!data.value(QLatin1String("notification")).isString())
            return drop("NotificationHandler.onNotification:Invalid Android notification message no 'data.notification' member");
        return checked(Message{parseObject(data.value(QLatin1String("notification")).toString(), "data.notification"), std::move(dvm)});
    }
    // Reached only when "user_custom" is missing or not a text. The entries are again JSON inside
    // a text.
    if (data.value(QLatin1String("values")).isString()) {
        auto [payload, dvm] = mapLegacyValues(parseValue(data.value(QLatin1String("values")).toString(), "data.values"));
        return checked(Message{std::move(payload), std::move(dvm)});
    }
    return drop("NotificationHandler.onNotification:Invalid Android notification message no 'data.user_custom' or 'data.values' member");
}

void NotificationHandler::onNotification(const QString& payloadText) {
    try {
        QString why;
        const std::optional<Message> message = readMessage(payloadText, platform::PlatformProfile::isAndroid(), &why);
        if (!message) {
            LogHelper::error(why);
            return;
        }
        // Tells whether the app was activated just before the message, which the actions take as
        // the user having opened it from the notification. An activation 999 ms ago counts and one
        // 1000 ms ago does not. A time in the future, possible after a clock change, gives a
        // negative value and does not count. Without the hook it stays false.
        bool causedAppLoad = false;
        if (hooks().lastActivated) {
            const QDateTime last = hooks().lastActivated();
            if (last.isValid()) {
                const qint64 since = platform::Clock::nowMs() - last.toMSecsSinceEpoch();
                causedAppLoad = since >= 0 && since < 1000;
            }
        }
        handleNotification(message->payload, message->dvmPayload, causedAppLoad);
    } catch (const std::exception& e) {
        // The message's own text is never logged: it can carry names and chat content.
        LogHelper::error(QStringLiteral("NotificationHandler.onNotification: message dropped - {0}"), errorText(e));
    }
}

void NotificationHandler::handleNotification(const std::optional<QJsonObject>& payload,
                                             const std::optional<QJsonObject>& dvmPayload, bool causedAppLoad) {
    // Both parts must be present, but either may be an empty object.
    if (!payload || !dvmPayload) {
        LogHelper::error(QStringLiteral("NotificationHandler.handleNotification: Push notification has no data"));
        return;
    }
    const QString type = memberText(*dvmPayload, "__type");
    if (type.isEmpty()) return;
    // Runs one action and keeps its exceptions, including those not derived from std::exception,
    // from reaching the caller. The name identifies the action in the log.
    auto run = [](const char* name, const std::function<void()>& action) {
        try {
            action();
        } catch (const std::exception& e) {
            LogHelper::error(QStringLiteral("NotificationHandler.handleNotification: {0} failed - {1}"), QString::fromLatin1(name),
                             errorText(e));
        } catch (...) {
            LogHelper::error(QStringLiteral("NotificationHandler.handleNotification: {0} failed"), QString::fromLatin1(name));
        }
    };
    const QJsonObject& dvm = *dvmPayload;
    // Each kind of message has two type names leading to the same action. The first names of
    // presence, voicemail, chat and VoIP call are also those mapLegacyValues recognises. An
    // unknown type matches no branch and is ignored without a log entry.
    if (type == QLatin1String("PresenceChange") || type == QLatin1String("PresenceProfilesChangedNotification"))
        run("presence", [&] { presence(dvm); });
    else if (type == QLatin1String("Voicemail") || type == QLatin1String("VMPushNotification"))
        run("voicemail", [&] { voicemail(dvm); });
    else if (type == QLatin1String("MissedCall") || type == QLatin1String("MissedCallNotification"))
        run("missed call", [&] { missedCall(causedAppLoad); });
    else if (type == QLatin1String("Chat") || type == QLatin1String("ChatPushNotification"))
        run("chat", [&] { chat(dvm, causedAppLoad); });
    else if (type == QLatin1String("VoipCall") || type == QLatin1String("VoipCallNotification"))
        run("VoIP call", [&] { voipCall(); });
    else if (type == QLatin1String("CallRouting") || type == QLatin1String("CallRoutingNotification"))
        run("call routing", [&] { callRouting(*payload, dvm); });
}

void NotificationHandler::presence(const QJsonObject& dvm) {
    const QString profileId = memberText(dvm, "NewProfileID");
    const QString info = memberText(dvm, "Info");
    const QString dnd = memberText(dvm, "DndNum");
    // Tests for null and not for empty, so a profile id of "" still updates the user while a
    // missing one skips the update. The event below is sent in both cases, but not when the user
    // is missing, because the throw leaves the method first.
    if (!profileId.isNull()) {
        User* user = User::CurrentUser();
        if (!user) throw std::runtime_error("no user is loaded");
        user->UpdatePresenceProfile(profileId, info, dnd);
    }
    dispatchEvent(PresenceEvent(QString::fromLatin1(PresenceEvent::PRESENCE_CHANGED), profileId, info));
}

void NotificationHandler::voicemail(const QJsonObject& dvm) {
    User* user = User::CurrentUser();
    if (!user) throw std::runtime_error("no user is loaded");
    const QJsonValue v = dvm.value(QLatin1String("messages"));
    double d = 0;
    if (v.isDouble()) d = v.toDouble();
    else if (v.isString()) d = v.toString().trimmed().toDouble();
    // Rejects values that do not fit the conversion to int and treats them as 0. So 3 and " 3 "
    // give 3, 2.7 gives 2, and -1, "abc" and 1e9 give 0.
    const int count = std::isfinite(d) && d > 0 && d < 1e9 ? int(d) : 0;
    // Must be worked out before the new count is stored, or the comparison would be with itself.
    // Going from 2 to 3 prompts the user; a repeated 3 does not.
    const bool due = count > user->VoicemailCount();
    user->setVoicemailCount(count);
    updateUserNotifications();
    if (due) {
        if (hooks().promptCallVoicemail) hooks().promptCallVoicemail();
        else Telephony::PromptCallVoicemail();
    }
}

void NotificationHandler::missedCall(bool causedAppLoad) {
    // The history tab opens only when the message coincides with an activation; the counts are
    // refreshed either way.
    if (causedAppLoad && hooks().openHistoryTab) hooks().openHistoryTab();
    updateUserNotifications();
}

void NotificationHandler::chat(const QJsonObject& dvm, bool causedAppLoad) {
    const QString chatId = memberText(dvm, "ChatID");
    if (chatId.isEmpty()) return;
    // After a fresh activation the conversation is opened directly, and neither the event nor the
    // count refresh follows. Otherwise listeners are told and the counts are fetched.
    if (causedAppLoad) {
        if (hooks().openChatConversation) hooks().openChatConversation(chatId);
        return;
    }
    dispatchEvent(ChatEvent(QString::fromLatin1(ChatEvent::CHAT_MESSAGE), chatId));
    updateUserNotifications();
}

void NotificationHandler::voipCall() {
    const bool enabled = Preferences::GetCurrentPreferences(QStringLiteral("NotificationHandler.voipCall")).IsSoftphoneEnabled;
    // Without the state hook the connection is unknown and nothing happens. A reconnect is forced
    // only when the softphone is enabled and its handler reports itself disconnected.
    if (!enabled || !hooks().softphoneHandlerDisconnected || !hooks().softphoneHandlerDisconnected()) return;
    if (hooks().initialiseSoftphone) hooks().initialiseSoftphone(true);
}

void NotificationHandler::callRouting(const QJsonObject& payload, const QJsonObject& dvm) {
    // A message for the silent channel must not raise an in-app alert either.
    if (platform::PlatformProfile::isAndroid() && payload.value(QLatin1String("channel")).toString() == QLatin1String("silent_channel"))
        return;
    QString text;
    // The notification's own text wins. "contentText" is used only when "alert" is not a text, so
    // an empty "alert" does not fall back to it and no alert is shown.
    if (payload.value(QLatin1String("alert")).isString()) text = payload.value(QLatin1String("alert")).toString();
    else if (dvm.value(QLatin1String("contentText")).isString()) text = dvm.value(QLatin1String("contentText")).toString();
    if (text.isEmpty()) return;
    if (AppShell* shell = AppShell::current()) shell->Alert(text, 5000, QString());
}

// ---- badges ---------------------------------------------------------------------------------------

void NotificationHandler::updateUserNotifications() {
    // Fetches the current user from the server and copies the chat, missed-call and voicemail data
    // into the loaded user. The work finishes in the callback, so callers return before the counts
    // change.
    User* user = User::CurrentUser();
    if (!user) {
        LogHelper::info(QStringLiteral("NotificationHandler.updateUserNotifications: no user is loaded"));
        return;
    }
    const WCF::Token token = WCF::Instance().GetUser(user->ID());
    if (!token) return;
    token->addResponder({[](const platform::net::ResultEvent& e) {
                             if (e.result.isEmpty()) return;
                             std::unique_ptr<User> fresh(User::FromJSON(e.result));
                             // Looked up again when the reply arrives, since the user loaded at
                             // the time of the request may be gone by then.
                             User* current = User::CurrentUser();
                             if (!fresh || !current) return;
                             current->setNewChatMessagesCount(fresh->NewChatMessagesCount());
                             current->setMissedCallCount(fresh->MissedCallCount());
                             current->setVoicemails(fresh->Voicemails());
                             if (hooks().setBadges)
                                 hooks().setBadges(current->NewChatMessagesCount(), current->MissedCallCount(),
                                                   current->VoicemailCount());
                             User::saveUser(current);
                             // Runs last, so whoever listens finds the new counts in place and
                             // saveUser already called. If the request fails, the previous counts
                             // stay as they were.
                             if (hooks().userChanged) hooks().userChanged();
                         },
                         [](const platform::net::FaultEvent&) {}});
}
