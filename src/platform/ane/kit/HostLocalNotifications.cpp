/*
 * Answers the kit's named local-notification functions and passes posts and cancellations on to
 * the desktop notification object it owns. Support, setup, permission status and registration are
 * constant answers. A notification arrives as JSON text and is unpacked in notify, while a picked
 * action travels the other way as a status event.
 */
#include "platform/ane/kit/HostLocalNotifications.h"

#include "platform/ane/kit/DesktopNotifications.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace platform::ane::kit {

HostLocalNotifications::HostLocalNotifications()
    : _desktop(std::make_unique<DesktopNotifications>(DesktopNotifications::defaultBusAddress())) {
    // The sender is also the context object, so the connection ends with _desktop, which this
    // object owns. The notification's number is dropped here: a client sees only the action's
    // identifier.
    QObject::connect(_desktop.get(), &DesktopNotifications::actionInvoked, _desktop.get(),
                     [this](int, const QString& identifier) { dispatchStatusEventAsync(QStringLiteral("ACTION"), identifier); });
    addFunction(QStringLiteral("isSupported"), [](const QVariantList&) -> QVariant { return true; });
    addFunction(QStringLiteral("setup"), [](const QVariantList&) -> QVariant { return QStringLiteral("OK"); });
    addFunction(QStringLiteral("authorisationStatus"), [](const QVariantList&) -> QVariant { return QStringLiteral("authorised"); });
    // The event is sent although the status never changes, because LocalNotificationService
    // ignores the return value and takes its answer from the event.
    addFunction(QStringLiteral("requestAuthorisation"), [this](const QVariantList&) -> QVariant {
        dispatchStatusEventAsync(QStringLiteral("AUTHORISATION_CHANGED"), QStringLiteral("authorised"));
        return true;
    });
    addFunction(QStringLiteral("register"), [](const QVariantList&) -> QVariant { return true; });
    addFunction(QStringLiteral("notify"), [this](const QVariantList& args) { return notify(args.value(0).toString()); });
    addFunction(QStringLiteral("cancelAll"), [this](const QVariantList&) -> QVariant {
        _desktop->cancelAll();
        return true;
    });
}

// Defined here because unique_ptr needs the complete DesktopNotifications type, which the header
// only forward-declares.
HostLocalNotifications::~HostLocalNotifications() = default;

QVariant HostLocalNotifications::notify(const QString& json) {
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    // Text that does not parse, or whose top level is an array, is refused before anything is
    // posted.
    if (!doc.isObject()) return false;
    const QJsonObject n = doc.object();
    QList<DesktopNotifications::Action> actions;
    for (const QJsonValue& a : n.value(QLatin1String("actions")).toArray())
        actions.append({a.toObject().value(QLatin1String("identifier")).toString(), a.toObject().value(QLatin1String("title")).toString()});
    // Missing fields are not refused: an absent id becomes 0 and an absent text becomes empty. A
    // priority other than "max", such as "default", passes false.
    _desktop->post(n.value(QLatin1String("id")).toInt(), n.value(QLatin1String("title")).toString(),
                   n.value(QLatin1String("body")).toString(), actions,
                   n.value(QLatin1String("priority")).toString() == QLatin1String("max"));
    return true;
}

} // namespace platform::ane::kit
