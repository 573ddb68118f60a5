#pragma once

#include "dto/RecordProperty.h"
#include "dto/presence/DndPresenceSetting.h"
#include "dto/presence/ForwardPresenceSetting.h"
#include "dto/presence/StatusPresenceSetting.h"
#include "dto/presence/VuxPresenceSetting.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class PresenceProfileSummary;

// A presence profile: a named set of settings the user applies in one step. PresenceDetailState
// holds the detail settings, each a BasePresenceSetting kind told by its "__type"; the five typed
// views find a kind's setting in it, or append a new one, and keep it.
//
// The list owns its settings. Entries that arrive as plain key/value maps (a profile read as
// part of another record, or restored from storage, where settings have no type tag) are
// converted to their kinds as the list is set, so that every view and every write sees the
// same objects.
class PresenceProfile : public QObject {
    Q_OBJECT
    // Written nowhere and never stored: asking for a view may add a setting.
    Q_CLASSINFO("Transient", "DndSetting,UcdSetting,ChatSetting,ForwardSetting,VuxSetting")

public:
    Q_INVOKABLE explicit PresenceProfile(QObject* parent = nullptr);

    RECORD_PROPERTY(QString, Id)
    RECORD_PROPERTY(QString, Name)
    RECORD_PROPERTY(QString, AdditionalInfo)
    RECORD_PROPERTY(bool, PromptAdditionalInfo)
    RECORD_PROPERTY(QString, UserId)
    RECORD_PROPERTY(QString, ParentId)

    // The members of the server's profile that the class does not declare, by name: written back
    // beside the declared ones, so a save never drops what a newer server keeps in a profile.
    Q_PROPERTY(QVariantMap __otherMembers READ otherMembers WRITE setOtherMembers)
    QVariantMap otherMembers() const { return _otherMembers; }
    void setOtherMembers(const QVariantMap& members) { _otherMembers = members; }

    // Null entries stay null; QVariant(BasePresenceSetting*) for the rest of the settings.
    Q_PROPERTY(QVariantList PresenceDetailState READ PresenceDetailState WRITE setPresenceDetailState NOTIFY
                   PresenceDetailStateChanged)
    QVariantList PresenceDetailState() const { return _detailState; }
    void setPresenceDetailState(const QVariantList& entries);

    Q_PROPERTY(DndPresenceSetting* DndSetting READ DndSetting NOTIFY PresenceDetailStateChanged)
    Q_PROPERTY(StatusPresenceSetting* UcdSetting READ UcdSetting NOTIFY PresenceDetailStateChanged)
    Q_PROPERTY(StatusPresenceSetting* ChatSetting READ ChatSetting NOTIFY PresenceDetailStateChanged)
    Q_PROPERTY(ForwardPresenceSetting* ForwardSetting READ ForwardSetting NOTIFY PresenceDetailStateChanged)
    Q_PROPERTY(VuxPresenceSetting* VuxSetting READ VuxSetting NOTIFY PresenceDetailStateChanged)
    DndPresenceSetting* DndSetting();
    StatusPresenceSetting* UcdSetting();
    StatusPresenceSetting* ChatSetting();
    ForwardPresenceSetting* ForwardSetting();
    VuxPresenceSetting* VuxSetting();

    // The profile from the server's JSON (owned by the caller, or parented to parent), with every
    // detail entry converted to its kind; a text that is not JSON throws the parser's error.
    static PresenceProfile* FromJSON(const QString& json, QObject* parent = nullptr);

    // The short form (owned by the caller): Id, Name and AdditionalInfo.
    PresenceProfileSummary* ToPresenceProfileSummary() const;

signals:
    void PresenceDetailStateChanged();

private:
    enum View { Dnd, Ucd, Chat, Forward, Vux, ViewCount };
    BasePresenceSetting* typedView(View view);
    QVariant adopt(const QVariant& entry);

    QVariantList _detailState;
    QVariantMap _otherMembers;
    BasePresenceSetting* _views[ViewCount] = {};
};
