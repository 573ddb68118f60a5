#include "ServerSettings.h"

#include "util/Helpers.h"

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
