/*
 * Keeps facts reported by the server in one object shared by the whole process. Each reader takes
 * the raw text of a reply and gives false for one it cannot use before touching any member;
 * otherwise it stores the values through the setters.
 */
#include "ServerSettings.h"

#include "util/Helpers.h"

#include <QJsonDocument>
#include <QJsonObject>

ServerSettings& ServerSettings::Instance() {
    // Never destroyed, like the other single objects that screens may still reach at exit.
    static auto* instance = new ServerSettings();
    return *instance;
}

ServerSettings::ServerSettings() = default;

void ServerSettings::setDndMessages(const std::optional<QList<DndMessage*>>& messages) {
    if (messages == _dndMessages) return;
    const QList<DndMessage*> next = messages.value_or(QList<DndMessage*>());
    for (DndMessage* m : next)
        if (m && !m->parent()) m->setParent(this);
    // With an owned old list {a, b} and a new list {b, c}, c was adopted above, b stays and a is
    // deleted later.
    if (_dndMessages)
        for (DndMessage* m : *_dndMessages)
            if (m && m->parent() == this && !next.contains(m)) m->deleteLater();
    _dndMessages = messages;
    emit DndMessagesChanged();
}

bool ServerSettings::ReadDndMessages(const QString& reply) {
    if (reply.isEmpty()) return false;
    const auto messages = Helpers::ArrayFromJSON<DndMessage>(reply);
    setDndMessages(messages.value_or(QList<DndMessage*>()));
    return true;
}

bool ServerSettings::readSiteInfo(const QString& json) {
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    if (!doc.isObject()) return false;
    const QJsonObject site = doc.object();
    auto member = [&site](const char* name) {
        const QJsonValue v = site.value(QLatin1String(name));
        if (v.isString()) return v.toString();
        // Seventeen significant digits are enough to keep a double exact, and a whole number gets
        // no decimal point: 12 becomes "12".
        if (v.isDouble()) return QString::number(v.toDouble(), 'g', 17);
        return QString();
    };
    setLicenceID(member("LicenceID"));
    setSiteID(member("SiteID"));
    setVersion(member("Version"));
    return true;
}
