/*
 * Holds the record of a user and the process-wide slot for the current one. Setters store a value
 * and signal real changes; record objects without a parent are adopted by the user and released
 * when replaced. Replacing the current user switches the slot first, then schedules deletion of
 * the old record if the slot owned it, then tells the listeners. A saved user is read from its own
 * item, or moved there once from the application store. Type registration must come before any
 * record is read or written, so those paths repeat it.
 */
#include "User.h"

#include "AppShell.h"
#include "DeveloperReset.h"
#include "Preferences.h"
#include "StoredTypes.h"
#include "WCF.h"
#include "dto/RecordTypes.h"
#include "enums/DestinationTypes.h"
#include "enums/DiallingModes.h"
#include "enums/DirectoryTypes.h"
#include "logging/LogHelper.h"
#include "util/Helpers.h"
#include "util/PersistenceManagerFile.h"
#include "platform/json/JsonReader.h"
#include "platform/json/ListType.h"
#include "platform/net/ResultEvent.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/storage/ApplicationStore.h"
#include "platform/storage/ObjectSerializer.h"
#include "platform/storage/TypeRegistry.h"
#include "platform/ui/ResourceManager.h"

#include <QVariantMap>
#include <exception>

namespace {

// State shared by the static methods. currentOwned says whether the slot must delete its user on
// replacement. An empty function in either of the last two members selects the default, the REST
// client.
struct Statics {
    User* current = nullptr;
    bool currentOwned = false;
    platform::EventDispatcher events;
    User::PresenceProfileRequest presenceProfileRequest;
    std::function<QString()> currentHost;
};

// Never destroyed: log entries written from the destructors of other statics still ask for the
// current user's diagnostics flag.
Statics& statics() {
    static auto* s = new Statics;
    return *s;
}

// The server call by default: the profile through the REST client; no token means no session,
// and nothing was sent. A failed request is WCF's to report; the user keeps its presence.
bool requestFromServer(const QString& profileID, std::function<void(const QString&)> onReply) {
    const WCF::Token token = WCF::Instance().GetPresenceProfile(profileID);
    if (!token) return false;
    token->addResponder({[onReply = std::move(onReply)](const platform::net::ResultEvent& event) { onReply(event.result); },
                         {}});
    return true;
}

QString resourceText(const char* key) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
}

// The cast is needed because the variant is made from a non-const User pointer, as in
// writeSavedUser; null is printed as "null".
QString userJson(const User* user) {
    return user ? Helpers::SerialiseToJson(QVariant::fromValue(const_cast<User*>(user))) : QStringLiteral("null");
}

// Runs once during static initialisation and again at each change of user. The hooks look the user
// up when called and hold no pointer to a record, so they stay valid after a replacement.
void installHooks() {
    // The log level of a new log target follows the signed-in user's diagnostics flag. The
    // empty user of process start counts as a user without diagnostics.
    LogHelper::setCurrentUserDiagnostics([]() -> std::optional<bool> {
        // Reads the slot directly: CurrentUser() would create a user in the middle of setting up a
        // log target.
        const User* user = statics().current;
        return user ? user->DiagnosticsEnabled() : false;
    });
    DeveloperReset::setClearHook(QStringLiteral("User.clearUser"), [] { User::clearUser(); });
    // A device contact is marked as a favourite by the signed-in user's list.
    ContactSummary::setFavouritesSource([] { return User::CurrentUser()->Favourites(); });
}

// The comma expression runs the installation before main; the constant itself is never read.
[[maybe_unused]] const bool kHooksInstalled = (installHooks(), true);

} // namespace

User::User(QObject* parent) : QObject(parent) {
    registerTypes();
    // A user starts with an empty presence, and setPresence replaces null with another, so readers
    // need no null test.
    _presence = new PresenceProfile(this);
    setprofileImageLastUpdated(QString::number(platform::Clock::nowMs()));
}

User::~User() = default;

void User::registerTypes() {
    // The records a user holds (their list types, factories and tags).
    RecordTypes::registerAll();
    // The static makes the list registration run once, however often this method is called; the
    // other registrations are repeated on each call.
    static const bool lists = [] {
        platform::json::registerListType<Voicemail>();
        return true;
    }();
    (void)lists;
    // The start-up registers every tag; ours again here so that a saved user is read typed
    // whatever ran first.
    platform::TypeRegistry::registerType<User>(StoredTypes::USER_DATA);
    platform::TypeRegistry::registerType<Voicemail>(StoredTypes::VOICEMAIL);
}

// ---- members ----

void User::release(QObject* object) {
    // Deletes only what this user parents; an object with another parent stays with its owner.
    // Deletion waits for the event loop, so code still working with the object in the current call
    // can finish.
    if (object && object->parent() == this) object->deleteLater();
}

// Adopts the parentless newcomers, releases what is no longer listed, then stores the list. From
// {a, b} to {b, c}, c is adopted, a is released and b stays untouched. Releasing without the
// contains test would delete records that both lists share.
template <typename T>
void User::replaceOwned(QList<T*>& current, const QList<T*>& next) {
    for (T* o : next)
        if (o && !o->parent()) o->setParent(this);
    for (T* o : current)
        if (!next.contains(o)) release(o);
    current = next;
}

void User::setPresence(PresenceProfile* profile) {
    if (!profile) profile = new PresenceProfile(this);
    if (profile == _presence) return;
    if (!profile->parent()) profile->setParent(this);
    release(_presence);
    _presence = profile;
    emit PresenceChanged();
}

// The comparison is by pointer, here and in the three list setters below: new objects with equal
// contents count as a change, while records edited in place signal nothing.
void User::setPresenceProfiles(const QList<PresenceProfile*>& profiles) {
    if (profiles == _presenceProfiles) return;
    replaceOwned(_presenceProfiles, profiles);
    emit PresenceProfilesChanged();
}

void User::setDirectories(const QList<DirectorySummary*>& directories) {
    if (directories == _directories) return;
    replaceOwned(_directories, directories);
    emit DirectoriesChanged();
}

void User::setFavourites(const QList<ContactSummary*>& favourites) {
    if (favourites == _favourites) return;
    replaceOwned(_favourites, favourites);
    emit FavouritesChanged();
}

void User::setNumbers(const QList<ContactNumber*>& numbers) {
    if (numbers == _numbers) return;
    replaceOwned(_numbers, numbers);
    emit NumbersChanged();
}

// Announces the total twice, as a Qt signal and as a dispatcher event, for the two kinds of
// listener. The count setters call it after their own signal, and only when the value differs.
void User::notifyTotal() {
    emit TotalNotificationsChanged();
    dispatchEvent(platform::Event(QString::fromLatin1(TOTAL_NOTIFICATIONS_CHANGED)));
}

void User::setMissedCallCount(int count) {
    if (count == _missedCallCount) return;
    _missedCallCount = count;
    emit MissedCallCountChanged();
    notifyTotal();
}

void User::setNewChatMessagesCount(int count) {
    if (count == _newChatMessagesCount) return;
    _newChatMessagesCount = count;
    emit NewChatMessagesCountChanged();
    notifyTotal();
}

void User::setVoicemailCount(int count) {
    if (count == _voicemailCount) return;
    _voicemailCount = count;
    emit VoicemailCountChanged();
    notifyTotal();
}

void User::setVoicemails(const QList<Voicemail>& voicemails) {
    const bool changed = voicemails != _voicemails;
    _voicemails = voicemails;
    if (changed) emit VoicemailsChanged();
    // The count is the sum over the entries: counts of 2 and 3 give 5. It is set even when the
    // list is unchanged, which brings back in line a count that was set separately. Going from {2,
    // 3} to {5} signals the list but not the count.
    int total = 0;
    for (const Voicemail& v : _voicemails) total += v.Count;
    setVoicemailCount(total);
}

DirectorySummary* User::FavouritesDirectory() const {
    // The first directory of this type wins. A failed search is not remembered, so a directory
    // that arrives later is still found.
    if (!_favouritesDirectory) {
        for (DirectorySummary* d : _directories) {
            if (d && d->Type() == DirectoryTypes::Favourites) {
                _favouritesDirectory = d;
                break;
            }
        }
    }
    return _favouritesDirectory;
}

// The first desk number in list order, or an empty text when there is none.
QString User::PrimaryDevice() const {
    for (const ContactNumber* n : _numbers)
        if (n && n->DestinationType() == DestinationTypes::Desk) return n->Number();
    return QString(QLatin1String(""));
}

// ---- operations ----

void User::UpdatePresenceProfile(const QString& profileID, const QString& additionalInfo,
                                 const QString& dndMessageNumber) {
    // Both texts change locally before the profile is considered, so an empty profile ID, or the
    // ID already in force, updates them without any request.
    setPresenceTemporaryInfo(additionalInfo);
    setDndMessageNumber(dndMessageNumber);
    if (profileID.isEmpty()) return;
    if (_presence && _presence->Id() == profileID) {
        LogHelper::debug(QStringLiteral("Same presence profile"));
        return;
    }
    const PresenceProfileRequest& custom = statics().presenceProfileRequest;
    // Works on a copy, so the function being run stays alive even if it installs another one
    // meanwhile.
    const PresenceProfileRequest request = custom ? custom : PresenceProfileRequest(requestFromServer);
    // The reply goes to the record that asked, current or not; a record gone meanwhile takes nothing.
    QPointer<User> self(this);
    request(profileID, [self](const QString& reply) {
        if (!self) return;
        try {
            // An unreadable reply throws before setPresence is reached, so the user keeps its
            // former presence. The new profile is created with this user as its parent.
            PresenceProfile* profile = PresenceProfile::FromJSON(reply, self.data());
            self->setPresence(profile);
            LogHelper::info(QStringLiteral("New Presence profile: ") + profile->Name());
        } catch (const std::exception& e) {
            LogHelper::error(QStringLiteral("User.UpdatePresenceProfile: unreadable presence profile - {0}"),
                             QString::fromUtf8(e.what()));
        } catch (...) {
            LogHelper::error(QStringLiteral("User.UpdatePresenceProfile: unreadable presence profile - {0}"),
                             QStringLiteral("unknown error"));
        }
    });
}

void User::InvalidateProfileImage() {
    // The time is part of the image address, so a new value makes a new address and an image
    // cached under the old one is no longer used.
    setprofileImageLastUpdated(QString::number(platform::Clock::nowMs()));
}

QString User::GetProfileImageUrl(int size) const {
    if (platform::PlatformProfile::manufacturer().contains(QLatin1String("android"), Qt::CaseInsensitive))
        return QString(QLatin1String(""));
    const auto& hostSource = statics().currentHost;
    const QString host = hostSource ? hostSource() : WCF::Instance().CurrentHost();
    const QString port = Preferences::GetCurrentPreferences(QStringLiteral("User.GetProfileImageUrl")).WcfPort;
    // All values go in through one call, so a percent sign inside one of them is not taken for a
    // placeholder. ID "AB12" with size 64 gives a path ending in "/user/ab12/profileimage?size=64"
    // before the version.
    return QStringLiteral("https://%1:%2/user/%3/profileimage?size=%4&v=%5")
        .arg(host, port, ID().toLower(), QString::number(size), profileImageLastUpdated());
}

QString User::GetCallModeLabel() const {
    const Preferences& prefs = Preferences::GetCurrentPreferences(QStringLiteral("User.GetCallModeLabel"));
    const QString dash = QStringLiteral(" - ");
    switch (prefs.DiallingMode) {
        case DiallingModes::LocalDevice:
            return resourceText("DiallingModes_LocalDevice");
        case DiallingModes::DeskPhone:
            return resourceText("DiallingModes_DeskPhone") + dash + PrimaryDevice();
        case DiallingModes::SoftPhone:
            return resourceText("DiallingModes_SoftPhone") + dash + prefs.SoftphoneEndpoint;
        case DiallingModes::Linkaro: {
            // The preference holds the destination type as text, so 2001 is compared as "2001".
            // The "no number" text stays if nothing matches; with several matches the last one
            // wins.
            QString number = resourceText("NoNumber");
            for (const ContactNumber* n : _numbers)
                if (n && QString::number(n->DestinationType()) == prefs.LinkaroDestinationType)
                    number = n->DisplayNumber();
            return resourceText("DiallingModes_Linkaro") + dash + number;
        }
        default:
            return QLatin1Char('(') + resourceText("AskMeEveryTime") + QLatin1Char(')');
    }
}

// ---- process-wide ----

User* User::CurrentUser() {
    // Creates an empty user on first need and owns it. No change event is sent for this.
    Statics& s = statics();
    if (!s.current) {
        s.current = new User();
        s.currentOwned = true;
    }
    return s.current;
}

// A user without a parent passes into the slot's ownership and must not be deleted by the caller;
// one with a parent stays with that parent. Null becomes a new empty user, and setting the same
// user again does nothing.
void User::setCurrentUser(User* user) {
    Statics& s = statics();
    if (!user) user = new User();
    if (user == s.current) return;
    User* old = s.current;
    const bool oldOwned = s.currentOwned;
    s.current = user;
    s.currentOwned = !user->parent();
    installHooks();
    // The slot already holds the new user here, so listeners calling CurrentUser() get it. The old
    // record goes through the event loop, so a listener still holding it during the event below
    // can use it.
    if (old && oldOwned) old->deleteLater();
    s.events.dispatchEvent(platform::Event(QString::fromLatin1(CURRENT_USER_CHANGED)));
}

platform::EventDispatcher& User::staticEventDispatcher() {
    return statics().events;
}

User* User::FromJSON(const QString& json, QObject* parent) {
    registerTypes();
    return platform::json::read<User>(json, parent);
}

// Only reads the record: making it the current user is left to the caller. A value in the new item
// settles the matter, so one of the wrong type gives null without a look at the application store.
User* User::getSavedUser() {
    registerTypes();  // "UserData" among them

    PersistenceManagerFile store(QString::fromLatin1(SAVED_USER_ITEM));
    QVariant value = store.getProperty(QString::fromLatin1(SAVED_USER_KEY));
    if (value.isValid()) {
        User* user = value.metaType() == QMetaType::fromType<User*>() ? value.value<User*>() : nullptr;
        // Anything else that came back holding objects (a list of users, say) is ours to drop.
        if (!user) platform::ObjectSerializer::dispose(value);
        LogHelper::debug(QStringLiteral("User.getSavedUser : user={0}"), userJson(user));
        return user;
    }

    if (AppShell* shell = AppShell::current()) {
        platform::ApplicationStore& legacy = shell->persistenceManager();
        const QVariant old = legacy.getProperty(QString::fromLatin1(SAVED_USER_KEY));
        User* user = old.metaType() == QMetaType::fromType<User*>() ? old.value<User*>() : nullptr;
        if (!user) platform::ObjectSerializer::dispose(old);
        if (user) {
            // The earlier version's copy may be the only one: it is blanked only once the new
            // item holds the user, else the next start tries again.
            if (!writeSavedUser(user)) {
                LogHelper::error(QStringLiteral("User.getSavedUser: the saved user could not be written; kept in the application store"));
                return user;
            }
            // The empty map is not a User, so a later look at this store finds nothing to move.
            legacy.setProperty(QString::fromLatin1(SAVED_USER_KEY), QVariantMap());
            legacy.save();
            LogHelper::debug(QStringLiteral("User.getSavedUser legacy store found: user={0}"), userJson(user));
            return user;
        }
    }
    LogHelper::debug(QStringLiteral("User.getSavedUser legacy store not found: user=null"));
    return nullptr;
}

void User::saveUser(const User* user) { writeSavedUser(user); }

// Returns whether the store accepted the user; getSavedUser relies on that before it blanks the
// old copy. Null is refused without touching the store.
bool User::writeSavedUser(const User* user) {
    if (!user) return false;
    registerTypes();
    PersistenceManagerFile store(QString::fromLatin1(SAVED_USER_ITEM));
    return store.setProperty(QString::fromLatin1(SAVED_USER_KEY), QVariant::fromValue(const_cast<User*>(user)));
}

// The two steps are guarded separately, so a failure to erase the saved item still replaces the
// current user. Nothing is thrown to the caller.
void User::clearUser() {
    try {
        PersistenceManagerFile store(QString::fromLatin1(SAVED_USER_ITEM));
        store.clear();
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("User.ClearUser: Error Clearing prefs error={0} {1}"), 0,
                         QString::fromUtf8(e.what()));
    } catch (...) {
        LogHelper::error(QStringLiteral("User.ClearUser: Error Clearing prefs error={0} {1}"), 0,
                         QStringLiteral("unknown error"));
    }
    try {
        setCurrentUser(new User());
    } catch (...) {
        LogHelper::error(QStringLiteral("User.ClearUser: Error Clearing prefs error={0} {1}"), 0,
                         QStringLiteral("unknown error"));
    }
}

// An empty function restores the server request; a change counts from the next presence update.
void User::setPresenceProfileRequest(PresenceProfileRequest request) {
    statics().presenceProfileRequest = std::move(request);
}

// An empty source restores the REST client's own host for image addresses.
void User::setCurrentHostSource(std::function<QString()> source) {
    statics().currentHost = std::move(source);
}
