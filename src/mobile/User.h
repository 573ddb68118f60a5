#pragma once

#include "dto/ContactNumber.h"
#include "dto/ContactSummary.h"
#include "dto/DirectorySummary.h"
#include "dto/RecordProperty.h"
#include "dto/Voicemail.h"
#include "dto/presence/PresenceProfile.h"
#include "platform/events/EventDispatcher.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

// The signed-in user as the server describes it: identity, presence and presence profiles,
// directories, favourites, own numbers, voicemail and dialling data, and the three badge
// counters. Every member is observable; changing a counter also raises
// "TotalNotificationsChanged" on the record.
//
// The record owns what it holds: a nested record or list element without a parent is adopted,
// and one it owned that a new value drops is deleted once control returns to the event loop
// (a screen may still be drawing it in this turn).
//
// One user is current for the whole process (CurrentUser). It is replaced wholesale, so readers
// fetch it again rather than keep it; the replacement is told on staticEventDispatcher().
class User : public QObject, public platform::EventDispatcher {
    Q_OBJECT
    // Worked out from the other members: never read from a reply, written or stored.
    Q_CLASSINFO("Transient", "VoicemailCount,TotalNotifications,FavouritesDirectory,PrimaryDevice")

public:
    static constexpr const char TOTAL_NOTIFICATIONS_CHANGED[] = "TotalNotificationsChanged";
    static constexpr const char CURRENT_USER_CHANGED[] = "CurrentUserChanged";
    // Where the saved user lives: the encrypted map item and its key (the earlier versions'
    // application store used the same key).
    static constexpr const char SAVED_USER_ITEM[] = "SavedUser";
    static constexpr const char SAVED_USER_KEY[] = "CurrentUser";

    Q_INVOKABLE explicit User(QObject* parent = nullptr);
    ~User() override;

    RECORD_PROPERTY(QString, ID)
    RECORD_PROPERTY(QString, BusinessUnitID)
    RECORD_PROPERTY(QString, FullName)

    // Never null: an empty profile until the server names one.
    Q_PROPERTY(PresenceProfile* Presence READ Presence WRITE setPresence NOTIFY PresenceChanged)
    PresenceProfile* Presence() const { return _presence; }
    void setPresence(PresenceProfile* profile);

    RECORD_PROPERTY(QString, PresenceTemporaryInfo)
    RECORD_PROPERTY(QString, DndMessageNumber)

    Q_PROPERTY(QList<PresenceProfile*> PresenceProfiles READ PresenceProfiles WRITE setPresenceProfiles NOTIFY
                   PresenceProfilesChanged)
    QList<PresenceProfile*> PresenceProfiles() const { return _presenceProfiles; }
    void setPresenceProfiles(const QList<PresenceProfile*>& profiles);

    Q_PROPERTY(QList<DirectorySummary*> Directories READ Directories WRITE setDirectories NOTIFY DirectoriesChanged)
    QList<DirectorySummary*> Directories() const { return _directories; }
    void setDirectories(const QList<DirectorySummary*>& directories);

    Q_PROPERTY(QList<ContactSummary*> Favourites READ Favourites WRITE setFavourites NOTIFY FavouritesChanged)
    QList<ContactSummary*> Favourites() const { return _favourites; }
    void setFavourites(const QList<ContactSummary*>& favourites);

    Q_PROPERTY(QList<ContactNumber*> Numbers READ Numbers WRITE setNumbers NOTIFY NumbersChanged)
    QList<ContactNumber*> Numbers() const { return _numbers; }
    void setNumbers(const QList<ContactNumber*>& numbers);

    RECORD_PROPERTY(bool, DiagnosticsEnabled)
    RECORD_PROPERTY(QString, VoicemailDDI)
    RECORD_PROPERTY(QString, AutoAttendant)
    RECORD_PROPERTY(int, WaitCount)
    RECORD_PROPERTY(QString, VoicemailExtension)
    RECORD_PROPERTY(QString, MessageRetrievalExtension)
    RECORD_PROPERTY(bool, HideIM)
    // Milliseconds since 1970 as decimal text; part of the profile image address.
    RECORD_PROPERTY(QString, profileImageLastUpdated)

    Q_PROPERTY(int MissedCallCount READ MissedCallCount WRITE setMissedCallCount NOTIFY MissedCallCountChanged)
    int MissedCallCount() const { return _missedCallCount; }
    void setMissedCallCount(int count);

    Q_PROPERTY(int NewChatMessagesCount READ NewChatMessagesCount WRITE setNewChatMessagesCount NOTIFY
                   NewChatMessagesCountChanged)
    int NewChatMessagesCount() const { return _newChatMessagesCount; }
    void setNewChatMessagesCount(int count);

    // The sum of the mailboxes' counts, set whenever Voicemails is.
    Q_PROPERTY(int VoicemailCount READ VoicemailCount WRITE setVoicemailCount NOTIFY VoicemailCountChanged)
    int VoicemailCount() const { return _voicemailCount; }
    void setVoicemailCount(int count);

    Q_PROPERTY(QList<Voicemail> Voicemails READ Voicemails WRITE setVoicemails NOTIFY VoicemailsChanged)
    QList<Voicemail> Voicemails() const { return _voicemails; }
    void setVoicemails(const QList<Voicemail>& voicemails);

    Q_PROPERTY(int TotalNotifications READ TotalNotifications NOTIFY TotalNotificationsChanged)
    int TotalNotifications() const { return _voicemailCount + _newChatMessagesCount + _missedCallCount; }

    // The first directory of type Favourites; once found, kept while it exists.
    Q_PROPERTY(DirectorySummary* FavouritesDirectory READ FavouritesDirectory NOTIFY DirectoriesChanged)
    DirectorySummary* FavouritesDirectory() const;

    // The Number of the first desk number (DestinationTypes::Desk), or "".
    Q_PROPERTY(QString PrimaryDevice READ PrimaryDevice NOTIFY NumbersChanged)
    QString PrimaryDevice() const;

    // A presence push: takes the message and do-not-disturb number at once and, when the push
    // names another profile, fetches that profile from the server and makes it Presence.
    void UpdatePresenceProfile(const QString& profileID, const QString& additionalInfo,
                               const QString& dndMessageNumber);
    // Makes the profile image address change, so that a freshly uploaded photo is not served
    // from a cache.
    void InvalidateProfileImage();
    // The address of the user's profile photo at size; "" on Android, where the photo is loaded
    // through the HTTPS proxy instead.
    QString GetProfileImageUrl(int size) const;
    // The calling device of the current dialling mode as the homepage and dial pad show it.
    QString GetCallModeLabel() const;

    // ---- process-wide ----

    // The signed-in user; never null (an empty user until one is known).
    static User* CurrentUser();
    // Makes user current (null makes a new empty user current). A user without a parent is
    // owned from then on and deleted once it has been replaced and control has returned to the
    // event loop. Tells CURRENT_USER_CHANGED.
    static void setCurrentUser(User* user);
    static platform::EventDispatcher& staticEventDispatcher();

    // A new user (owned by the caller, or parented to parent) read from the server's JSON; a
    // text that is not JSON throws platform::json::ParseError.
    static User* FromJSON(const QString& json, QObject* parent = nullptr);

    // The user saved on this phone (owned by the caller), else once the one an earlier version
    // kept in the application store, else null.
    static User* getSavedUser();
    // Stores user as the saved user (the whole item is rewritten).
    static void saveUser(const User* user);
    // Forgets the saved user and makes a new empty user current; never throws.
    static void clearUser();

    // The server call UpdatePresenceProfile makes: asks for the profile by id and calls onReply
    // with the reply text when it arrives. False when no request could be made (no session).
    // Empty (the default) is WCF.GetPresenceProfile; tests put a fake server in its place.
    using PresenceProfileRequest =
        std::function<bool(const QString& profileID, std::function<void(const QString& reply)> onReply)>;
    static void setPresenceProfileRequest(PresenceProfileRequest request);
    // The host the server client is talking to; empty (the default) is WCF.CurrentHost.
    static void setCurrentHostSource(std::function<QString()> source);

    // Registers the tags and list types the user's members need; safe to call again.
    static void registerTypes();

signals:
    void PresenceChanged();
    void PresenceProfilesChanged();
    void DirectoriesChanged();
    void FavouritesChanged();
    void NumbersChanged();
    void MissedCallCountChanged();
    void NewChatMessagesCountChanged();
    void VoicemailCountChanged();
    void VoicemailsChanged();
    void TotalNotificationsChanged();

private:
    // saveUser's write; false when the item could not be written.
    static bool writeSavedUser(const User* user);

    void notifyTotal();
    template <typename T>
    void replaceOwned(QList<T*>& current, const QList<T*>& next);
    void release(QObject* object);

    PresenceProfile* _presence = nullptr;
    QList<PresenceProfile*> _presenceProfiles;
    QList<DirectorySummary*> _directories;
    QList<ContactSummary*> _favourites;
    QList<ContactNumber*> _numbers;
    int _missedCallCount = 0;
    int _newChatMessagesCount = 0;
    int _voicemailCount = 0;
    QList<Voicemail> _voicemails;
    mutable QPointer<DirectorySummary> _favouritesDirectory;
};
