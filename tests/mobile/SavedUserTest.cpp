/*
 * Checks how the signed-in user is stored and read back: saving, restoring after a restart, moving
 * a copy from the older application store, clearing, and replacing. User::getSavedUser() asks the
 * "SavedUser" store first and turns to the older store only when the first holds nothing under
 * "CurrentUser". Most tests write through one route, call restart() so that the answer must come
 * from storage, and then compare. Users read from a store belong to the caller, so the tests hold
 * them in unique_ptr or delete them.
 */
#include "User.h"

#include "DeveloperReset.h"
#include "logging/FileTarget.h"
#include "logging/LogHelper.h"
#include "mobile/PersistenceFixture.h"
#include "mobile/fixtures/Fixtures.h"
#include "platform/runtime/Storage.h"
#include "platform/storage/ObjectSerializer.h"
#include "platform/storage/CapturedLog.h"
#include "util/Helpers.h"
#include "util/PersistenceManagerFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The current user is shared by the whole process, so each test begins and ends without one. The
// helpers supply a filled user, its JSON form for comparison, and a look into the store that
// bypasses getSavedUser().
class SavedUserTest : public PersistenceFixture {
protected:
    void SetUp() override {
        PersistenceFixture::SetUp();
        User::setCurrentUser(nullptr);
    }
    void TearDown() override {
        User::setCurrentUser(nullptr);
        // Objects released with deleteLater() are freed only when this event is delivered, and no
        // event loop runs here. Sending it by hand frees them before the base class takes its
        // environment down, so they do not count as leaks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PersistenceFixture::TearDown();
    }

    // The JSON fixture is given one favourite with one number, so that saving has to carry records
    // nested inside records. The caller owns the user.
    static std::unique_ptr<User> fixtureUser() {
        std::unique_ptr<User> user(User::FromJSON(fixtures::text(QStringLiteral("User.json"))));
        auto* favourite = new ContactSummary();
        favourite->setID(QStringLiteral("c-17"));
        favourite->setName(QStringLiteral("Reception"));
        auto* n = new ContactNumber();
        n->setNumber(QStringLiteral("2000"));
        n->setDestinationType(1000);
        favourite->setNumbers({n});
        user->setFavourites({favourite});
        return user;
    }
    // Gives the parsed value and not the text, so two users compare by content. The const_cast is
    // needed because the variant must hold a plain User*, and the user is only read.
    static QJsonValue json(const User* user) {
        return fixtures::parsed(Helpers::SerialiseToJson(QVariant::fromValue(const_cast<User*>(user))));
    }
    // Whether "SavedUser" holds a user under "CurrentUser" (the copy read is dropped again).
    static bool hasSavedUser() {
        PersistenceManagerFile store(QStringLiteral("SavedUser"));
        const QVariant value = store.getProperty(QStringLiteral("CurrentUser"));
        // The exact type is required: a map or a string under the same key does not count as a
        // saved user.
        const bool found = value.metaType() == QMetaType::fromType<User*>();
        if (found) delete value.value<User*>();
        return found;
    }
};

} // namespace

// A full round trip: the user read after a restart must equal the one saved, including values that
// are worked out and records inside it.
TEST_F(SavedUserTest, SavedUserComesBackWholeAfterARestart) {
    std::unique_ptr<User> user = fixtureUser();
    User::saveUser(user.get());
    // From here the user can come only from what saveUser() wrote.
    restart();

    CapturedLog log;
    std::unique_ptr<User> restored(User::getSavedUser());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(json(restored.get()), json(user.get()));
    // Compares the same two values as the line above, but lists where they differ, which makes a
    // failure readable.
    EXPECT_EQ(fixtures::differences(json(user.get()), json(restored.get())), "");
    EXPECT_EQ(restored->MissedCallCount(), 4);
    EXPECT_EQ(restored->NewChatMessagesCount(), 2);
    EXPECT_EQ(restored->VoicemailCount(), 5);  // worked out again from the stored mailboxes
    // 4 missed calls + 2 chat messages + 5 voicemails = 11.
    EXPECT_EQ(restored->TotalNotifications(), 11);
    EXPECT_EQ(restored->profileImageLastUpdated(), user->profileImageLastUpdated());
    // Stored records come back typed, the presence settings (stored untagged) through their views.
    ASSERT_EQ(restored->Favourites().size(), 1);
    EXPECT_EQ(restored->Favourites()[0]->Numbers().size(), 1);
    // The restored user is the parent of its favourites, so deleting the user frees them too.
    EXPECT_EQ(restored->Favourites()[0]->parent(), restored.get());
    EXPECT_EQ(restored->Presence()->DndSetting()->MessageNo(), 3);
    EXPECT_EQ(restored->Presence()->VuxSetting()->RoutingStates().size(), 2);
    EXPECT_EQ(restored->PrimaryDevice(), "2201");
    ASSERT_NE(restored->FavouritesDirectory(), nullptr);
    EXPECT_EQ(restored->FavouritesDirectory()->ID(), "d-favourites");
    EXPECT_EQ(log.count({QStringLiteral("User.getSavedUser : user={"), QStringLiteral("Ada Lowther")}), 1);
}

// Two ways to get no user: both stores empty, and a "SavedUser" entry that is not a user.
TEST_F(SavedUserTest, NothingSavedGivesNoUser) {
    CapturedLog log;
    EXPECT_EQ(User::getSavedUser(), nullptr);
    EXPECT_TRUE(log.has(QStringLiteral("User.getSavedUser legacy store not found: user=null")));

    // A stored value that is not a user record counts as none, and the older store is not asked.
    shell->persistenceManager().setProperty(QStringLiteral("CurrentUser"), QVariant::fromValue(fixtureUser().get()));
    PersistenceManagerFile(QStringLiteral("SavedUser"))
        .setProperty(QStringLiteral("CurrentUser"), QVariantMap{{QStringLiteral("ID"), QStringLiteral("x")}});
    EXPECT_EQ(User::getSavedUser(), nullptr);
    // This line lacks the words "legacy store", which shows that the answer came from the first
    // store, although the older one holds a proper user.
    EXPECT_TRUE(log.has(QStringLiteral("User.getSavedUser : user=null")));
}

// Reads a user out of the older store, then checks that the second start finds it in "SavedUser"
// and does not move it again.
TEST_F(SavedUserTest, AnEarlierVersionsUserIsMovedOnce) {
    {
        // The block frees the original before the restart, so only the stored copy is left to be
        // found.
        std::unique_ptr<User> legacy = fixtureUser();
        shell->persistenceManager().setProperty(QStringLiteral("CurrentUser"), QVariant::fromValue(legacy.get()));
        ASSERT_TRUE(shell->persistenceManager().save());
    }
    restart();

    CapturedLog log;
    // This read also does the move: it writes the user to "SavedUser" and blanks the older key.
    std::unique_ptr<User> user(User::getSavedUser());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->FullName(), "Ada Lowther");
    EXPECT_EQ(user->VoicemailCount(), 5);
    EXPECT_TRUE(log.has(QStringLiteral("User.getSavedUser legacy store found: user={")));

    restart();
    // The older store's key now holds an empty object, and the user lives in "SavedUser".
    const QVariant blanked = shell->persistenceManager().getProperty(QStringLiteral("CurrentUser"));
    EXPECT_EQ(blanked.metaType(), QMetaType::fromType<QVariantMap>());
    EXPECT_TRUE(blanked.toMap().isEmpty());
    std::unique_ptr<User> again(User::getSavedUser());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->ID(), user->ID());
    // The captured log spans both reads: the first found the older copy and the second the new
    // one, so each line appears once.
    EXPECT_EQ(log.count({QStringLiteral("legacy store found")}), 1);
    EXPECT_EQ(log.count({QStringLiteral("User.getSavedUser : user={")}), 1);

    // Something else under the older key is left alone and gives no user.
    PersistenceManagerFile(QStringLiteral("SavedUser")).clear();
    shell->persistenceManager().setProperty(QStringLiteral("CurrentUser"), QStringLiteral("not a user"));
    EXPECT_EQ(User::getSavedUser(), nullptr);
    EXPECT_EQ(shell->persistenceManager().getProperty(QStringLiteral("CurrentUser")).toString(), "not a user");
}

// The earlier version's copy may be the only one: when "SavedUser" cannot be written, it stays.
TEST_F(SavedUserTest, AnEarlierVersionsUserStaysWhereItWasWhenTheNewCopyCannotBeWritten) {
    {
        std::unique_ptr<User> legacy = fixtureUser();
        shell->persistenceManager().setProperty(QStringLiteral("CurrentUser"), QVariant::fromValue(legacy.get()));
        ASSERT_TRUE(shell->persistenceManager().save());
    }
    restart();
    // Set after the restart, when the older copy is already saved, so that only the writes made by
    // the move fail.
    failWrites();
    CapturedLog log;
    std::unique_ptr<User> user(User::getSavedUser());
    // A failed write does not cost the user the session: the user found is still returned.
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->FullName(), "Ada Lowther");
    EXPECT_TRUE(log.has(QStringLiteral("User.getSavedUser: the saved user could not be written"))) << log.joined().toStdString();

    // Removing the hook lets writes succeed again; the restart then shows what really remained in
    // storage.
    platform::EncryptedLocalStore::setCommitHook({});
    restart();
    const QVariant kept = shell->persistenceManager().getProperty(QStringLiteral("CurrentUser"));
    ASSERT_EQ(kept.metaType(), QMetaType::fromType<User*>());
    // Reading the property created a user that nobody else owns.
    delete kept.value<User*>();
    // The next start moves it.
    std::unique_ptr<User> moved(User::getSavedUser());
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(hasSavedUser());
}

// Stored values of the wrong shape hold records all the same; a read that refuses them frees
// them (the leak checker of the test build fails the test otherwise).
TEST_F(SavedUserTest, RecordsOfTheWrongShapeAreFreedByEveryReader) {
    using platform::ObjectSerializer;
    // Two users in one list, so a reader that frees only the first record still leaks.
    std::unique_ptr<User> a = fixtureUser();
    std::unique_ptr<User> b = fixtureUser();
    const QVariant users = QVariantList{QVariant::fromValue(a.get()), QVariant::fromValue(b.get())};
    // The same list one level deeper, to check that records inside a map are found and freed as
    // well.
    const QVariant nested = QVariantMap{{QStringLiteral("u"), users}};

    // A list where a user is expected, in the map store and in the older application store.
    PersistenceManagerFile(QStringLiteral("SavedUser")).setProperty(QStringLiteral("CurrentUser"), users);
    EXPECT_EQ(User::getSavedUser(), nullptr);
    PersistenceManagerFile(QStringLiteral("SavedUser")).clear();
    shell->persistenceManager().setProperty(QStringLiteral("CurrentUser"), nested);
    EXPECT_EQ(User::getSavedUser(), nullptr);

    // The same where the settings are expected.
    PersistenceManagerFile(QStringLiteral("Preferences")).setProperty(QStringLiteral("USER_PREFS"), users);
    shell->persistenceManager().setProperty(QStringLiteral("USER_PREFS"), nested);
    ASSERT_TRUE(shell->persistenceManager().save());
    restart();
    // Both stores hold something other than settings, so the defaults must come back. The host
    // stands for the whole record.
    EXPECT_EQ(Preferences::GetCurrentPreferences(QStringLiteral("test")).Host, Preferences().Host);

    // A record where the map store's item or one of its values is expected.
    ASSERT_TRUE(platform::EncryptedLocalStore::setItem(QStringLiteral("SavedUser"), ObjectSerializer::writeObject(users)));
    // The stored item is a list where a map of properties is expected, so the property reads as
    // invalid.
    EXPECT_FALSE(PersistenceManagerFile(QStringLiteral("SavedUser")).getProperty(QStringLiteral("CurrentUser")).isValid());
    ASSERT_TRUE(platform::EncryptedLocalStore::setItem(
        QStringLiteral("SavedUser"), ObjectSerializer::writeObject(QVariantMap{{QStringLiteral("CurrentUser"), QVariant::fromValue(a.get())}})));
    // The item was written directly and not through the manager, so cached content has to go
    // before the next read.
    platform::EncryptedLocalStore::dropCaches();
    EXPECT_FALSE(PersistenceManagerFile(QStringLiteral("SavedUser")).getProperty(QStringLiteral("CurrentUser")).isValid());
}

// User::clearUser() and the developer reset must have the same effect, so both run through the
// same checks.
TEST_F(SavedUserTest, ClearingForgetsTheSavedUserAndStartsAnEmptyOne) {
    for (bool throughDeveloperReset : {false, true}) {
        std::unique_ptr<User> saved = fixtureUser();
        User::saveUser(saved.get());
        // The current user is a separate object from the saved one, which lets the test see that
        // both the store and the current user are dealt with.
        User::setCurrentUser(User::FromJSON(fixtures::text(QStringLiteral("User.json"))));
        // Kept for comparing addresses only; it must not be followed once the user has been
        // cleared.
        User* before = User::CurrentUser();
        ASSERT_TRUE(hasSavedUser());

        if (throughDeveloperReset) DeveloperReset::ResetLocalData();
        else User::clearUser();

        EXPECT_FALSE(hasSavedUser()) << throughDeveloperReset;
        EXPECT_NE(User::CurrentUser(), before);
        // There is still a current user after clearing, but a new one without an id, so callers
        // need not expect null.
        EXPECT_TRUE(User::CurrentUser()->ID().isNull());
        EXPECT_EQ(User::CurrentUser()->TotalNotifications(), 0);
        // Shows that the removal reached storage and not just the copy in memory.
        restart();
        EXPECT_EQ(User::getSavedUser(), nullptr);
    }
}

TEST_F(SavedUserTest, SavingAgainReplacesTheSavedUser) {
    std::unique_ptr<User> user = fixtureUser();
    User::saveUser(user.get());
    user->setMissedCallCount(0);
    user->setVoicemails({});
    User::saveUser(user.get());
    restart();
    std::unique_ptr<User> restored(User::getSavedUser());
    ASSERT_NE(restored, nullptr);
    // 0 missed calls + 2 chat messages + 0 voicemails = 2. The old total of 11 would mean that the
    // first save was still there.
    EXPECT_EQ(restored->TotalNotifications(), 2);
}

TEST_F(SavedUserTest, TheLogLevelFollowsTheCurrentUsersDiagnostics) {
    // Opens the file anew on each call, so it sees what was written since. A file that cannot be
    // opened reads as empty text.
    auto lines = [] {
        QFile file(platform::Storage::resolve(FileTarget::CurrentLogPath()));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    for (bool diagnostics : {false, true}) {
        // The second pass must not find lines of the first, so logging is reset and the log file
        // removed before each user is set.
        LogHelper::resetForTesting();
        QFile::remove(platform::Storage::resolve(FileTarget::CurrentLogPath()));
        auto* user = new User();
        user->setDiagnosticsEnabled(diagnostics);
        User::setCurrentUser(user);
        LogHelper::info(QStringLiteral("Test.info: written with diagnostics"));
        LogHelper::error(QStringLiteral("Test.error: always written"));
        // The info line must appear exactly when diagnostics are on, while the error line is
        // expected in both passes.
        EXPECT_EQ(lines().contains(QStringLiteral("Test.info")), diagnostics) << lines().toStdString();
        EXPECT_TRUE(lines().contains(QStringLiteral("Test.error")));
    }
    // Leaves no logging state from this test to the next one.
    LogHelper::resetForTesting();
}
