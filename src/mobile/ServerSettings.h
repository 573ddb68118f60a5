#pragma once

#include "dto/RecordProperty.h"
#include "dto/presence/DndMessage.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

// What the client knows of the server itself: its do-not-disturb messages and its site, licence
// and version. One object for the process; nothing of it is stored.
class ServerSettings : public QObject {
    Q_OBJECT

public:
    static ServerSettings& Instance();

    // The server's do-not-disturb messages; empty while there are none (see HasDndMessages).
    // The messages belong to the object: one without a parent is adopted, and one it owned that
    // a new list drops is deleted once control returns to the event loop.
    Q_PROPERTY(QList<DndMessage*> DndMessages READ DndMessages WRITE setDndMessages NOTIFY DndMessagesChanged)
    QList<DndMessage*> DndMessages() const { return _dndMessages.value_or(QList<DndMessage*>()); }
    void setDndMessages(const QList<DndMessage*>& messages) { setDndMessages(std::optional(messages)); }
    // No list (none) is what the presence screens test for before they load the messages.
    void setDndMessages(const std::optional<QList<DndMessage*>>& messages);
    bool HasDndMessages() const { return _dndMessages.has_value(); }
    // The reply to the do-not-disturb list request: a body with a JSON array replaces the list
    // with its messages in reply order, any other body with an empty list; an empty body changes
    // nothing. Throws the parser's error for a body that is not JSON, changing nothing.
    // True when the list was replaced.
    bool ReadDndMessages(const QString& reply);

    RECORD_PROPERTY(QString, SiteID)
    RECORD_PROPERTY(QString, LicenceID)
    RECORD_PROPERTY(QString, Version)

    // Takes the site facts of a "siteinfo" reply: its members LicenceID, SiteID and Version (a
    // member that is no text or number is taken as empty). A reply that is not a JSON object
    // changes nothing and gives false.
    bool readSiteInfo(const QString& json);

signals:
    void DndMessagesChanged();

private:
    ServerSettings();

    std::optional<QList<DndMessage*>> _dndMessages;
};
