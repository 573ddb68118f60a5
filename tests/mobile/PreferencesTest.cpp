/*
 * Checks how the settings record is loaded, cached, saved, migrated and recovered. On the first
 * read the record comes from the "Preferences" item of the encrypted store, or else from an older
 * copy in the application store, or else from the defaults; after that, callers share one cached
 * record until it is cleared or the client restarts. The tests arrange one of these sources, call
 * restart() so that the next read has to go to disk, and compare the result by property name.
 * Helpers at the top hold the expected defaults, a heavily edited record and a way to store a
 * record by hand.
 */
#include "Constants.h"
#include "mobile/PersistenceFixture.h"
#include "Preferences.h"
#include "platform/storage/CapturedLog.h"
#include "platform/storage/EncryptedLocalStore.h"
#include "platform/storage/ObjectSerializer.h"
#include "platform/storage/TypeRegistry.h"
#include "util/PersistenceManagerFile.h"

#include <QCborArray>
#include <QCborMap>
#include <QFile>
#include <QMetaProperty>
#include <gtest/gtest.h>

using platform::EncryptedLocalStore;
using platform::ObjectSerializer;

namespace {

using Fields = std::vector<std::pair<const char*, QVariant>>;

// The record's members by name, texts compared with their null-ness ("none" is not "").
QString describe(const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<QString>()) return v.toString().isNull() ? QStringLiteral("<none>") : u'"' + v.toString() + u'"';
    if (v.metaType() == QMetaType::fromType<QStringList>()) return u'[' + v.toStringList().join(u',') + u']';
    // Numbers lose their type here: 35 and 35.0 both print as 35. That is why expectFields
    // compares the types as well.
    return v.toString();
}

// Reads a member through the meta object, so tests can name it in a table. An unknown name gives
// an invalid variant, whose type matches no expected value, so a misspelt row in a table fails
// instead of passing unnoticed.
QVariant member(const Preferences& p, const char* name) {
    const int index = Preferences::staticMetaObject.indexOfProperty(name);
    return index < 0 ? QVariant() : Preferences::staticMetaObject.property(index).readOnGadget(&p);
}

void expectFields(const Preferences& p, const Fields& expected) {
    for (const auto& [name, value] : expected) {
        const QVariant actual = member(p, name);
        EXPECT_EQ(describe(actual), describe(value)) << name;
        EXPECT_EQ(actual.metaType(), value.metaType()) << name;
    }
}

// Walks the declared properties instead of a table, so a newly added property is compared without
// a change here. Comparing texts is enough because both sides read the same property and so have
// the same type.
void expectSameRecord(const Preferences& a, const Preferences& b) {
    const QMetaObject& mo = Preferences::staticMetaObject;
    for (int i = 0; i < mo.propertyCount(); ++i)
        EXPECT_EQ(describe(mo.property(i).readOnGadget(&a)), describe(mo.property(i).readOnGadget(&b))) << mo.property(i).name();
}

// A default-constructed QString is null, which the tests keep apart from the empty text expected
// for LinkaroDestinationType.
const QString kNone;

Fields defaults(bool iOS) {
    return {
        {"Host", kNone},
        {"RemoteHost", kNone},
        {"TrustedCertificates", QStringList()},
        {"WcfTimeoutSeconds", 10.0},
        {"WcfPort", QStringLiteral("8185")},
        {"SipPort", QStringLiteral("8190/SIPGateway")},
        {"SipHostOverride", kNone},
        {"EnableDebugLogging", true},
        {"LogSizeMaxBytes", 52428800},
        {"DiallingMode", 0},
        {"LinkaroDestinationType", QStringLiteral("")},
        {"IsSoftphoneEnabled", false},
        {"SoftphoneEndpoint", kNone},
        {"UseSoftphoneEchoSuppression", true},
        {"SoftphoneCallRetentionMilliseconds", 10000},
        {"MicrophoneGain", iOS ? 50.0 : 35.0},
        {"UseBackgroundRunningMode", true},
        {"ForceSipCallControl", false},
        {"UseProximity", true},
        {"UseVibration", true},
        {"HasAcceptedLicenceAgreement", false},
        {"IsDevModeEnabled", false},
        {"ForceGCM", false},
        {"SoftphoneFailoverDevice", QStringLiteral("(primary)")},
        {"UseCallkit", iOS},
    };
}

// What the user changed on the settings screens.
Preferences edited() {
    // SipPort, TrustedCertificates and the two log fields keep their constructor values. The other
    // members differ from the Android defaults, so one that was lost on the way to disk would come
    // back as its default and be noticed.
    Preferences p;
    // The non-ASCII letter makes the round trip depend on the text encoding as well.
    p.Host = QStringLiteral("qsv.exämple.net");
    p.RemoteHost = QStringLiteral("remote.example.net");
    p.WcfTimeoutSeconds = 22.5;
    p.WcfPort = QStringLiteral("9443");
    // Empty but not null, while the default is null, so storage has to preserve the difference.
    p.SipHostOverride = QStringLiteral("");
    p.DiallingMode = 4;
    p.LinkaroDestinationType = QStringLiteral("3");
    p.IsSoftphoneEnabled = true;
    p.SoftphoneEndpoint = QStringLiteral("2201");
    p.UseSoftphoneEchoSuppression = false;
    p.SoftphoneCallRetentionMilliseconds = 15000;
    p.MicrophoneGain = 61.5;
    p.UseBackgroundRunningMode = false;
    p.ForceSipCallControl = true;
    p.UseProximity = false;
    p.UseVibration = false;
    p.HasAcceptedLicenceAgreement = true;
    p.IsDevModeEnabled = true;
    p.ForceGCM = true;
    p.SoftphoneFailoverDevice = QStringLiteral("+44 20 7946 0000");
    p.UseCallkit = true;
    return p;
}

// The "Preferences" item written directly, as another version left it.
void storeRawRecord(const QCborMap& members) {
    // Two layers of encoding: the record is a tagged CBOR value holding the type name and the
    // members, and its bytes are one entry of a map that is serialised again as the item. A test
    // can therefore leave out members or damage one layer and keep the other intact.
    const QCborValue record(QCborTag(27), QCborArray{QStringLiteral("AppSettings"), members});
    const QVariantMap map{{Constants::PKEY_PREFERENCES, QVariant(record.toCbor())}};
    // A failed assertion returns from this helper only; the calling test carries on and fails at
    // its own checks.
    ASSERT_TRUE(EncryptedLocalStore::setItem(QStringLiteral("Preferences"), ObjectSerializer::writeObject(map)));
}

// Gives the item's bytes without decoding them, so that two moments can be compared to show that
// nothing was written.
QByteArray rawItem(const QString& name) { return EncryptedLocalStore::getItem(name); }

class PreferencesTest : public PersistenceFixture {};

TEST_F(PreferencesTest, AFreshInstallationStartsFromTheDefaultsInDeclarationOrder) {
    for (const bool iOS : {false, true}) {
        SCOPED_TRACE(iOS ? "iOS" : "Android");
        // The platform is set before the record is built, since two defaults depend on it.
        // Emptying the store then makes the second pass a fresh installation too, because the
        // first pass has already written an item.
        platform::PlatformProfile::set(iOS ? platform::PlatformProfile::Kind::IOS : platform::PlatformProfile::Kind::Android);
        EncryptedLocalStore::reset();
        restart();

        EXPECT_FALSE(Preferences::PreferencesLoaded());
        const Preferences& p = Preferences::GetCurrentPreferences(QStringLiteral("Main.initialise"));
        EXPECT_TRUE(Preferences::PreferencesLoaded());
        expectFields(p, defaults(iOS));

        const QMetaObject& mo = Preferences::staticMetaObject;
        const Fields table = defaults(iOS);
        // Has to hold before the loop below, which indexes the table by property number.
        ASSERT_EQ(mo.propertyCount(), int(table.size()));
        for (int i = 0; i < mo.propertyCount(); ++i) EXPECT_STREQ(mo.property(i).name(), table[size_t(i)].first);

        // The empty map was written to the item at once.
        EncryptedLocalStore::ReadStatus status = EncryptedLocalStore::ReadStatus::Absent;
        // The status starts as Absent, so Found can only come from this call.
        const QByteArray item = EncryptedLocalStore::getItem(QStringLiteral("Preferences"), &status);
        EXPECT_EQ(status, EncryptedLocalStore::ReadStatus::Found);
        // The item holds an empty map and not a copy of the defaults, so a later start takes its
        // defaults from the constructor again.
        EXPECT_EQ(ObjectSerializer::readObject(item), QVariant(QVariantMap()));
    }
}

TEST_F(PreferencesTest, SavedSettingsComeBackAfterARestartWithTheLogFieldsForced) {
    Preferences& current = Preferences::GetCurrentPreferences(QStringLiteral("test"));
    const Preferences changes = edited();
    // The reference is to the cached record itself, so assigning through it changes what
    // SaveToPersistence will write.
    current = changes;
    // The diagnostics screen's choices, which a restart overrides.
    current.EnableDebugLogging = false;
    // 10 * 1048576 is 10485760 bytes, which differs from the 52428800 (50 * 1048576) that loading
    // puts back.
    current.LogSizeMaxBytes = 10 * 1048576;

    CapturedLog log;
    Preferences::SaveToPersistence(QStringLiteral("Main.onDeactivate"));
    EXPECT_TRUE(log.has(QStringLiteral("INFO com.brask.dorviamobile Preferences.SaveToPersistence: Saving Preferences to persistence: TAG=Main.onDeactivate")))
        << log.joined().toStdString();
    EXPECT_TRUE(shell->alerts.empty());

    restart();
    const Preferences& back = Preferences::GetCurrentPreferences(QStringLiteral("Main.initialise"));
    Preferences expected = changes;
    // Both log fields are forced on loading whatever was saved: false becomes true and 10485760
    // becomes 52428800.
    expected.EnableDebugLogging = true;
    expected.LogSizeMaxBytes = 52428800;
    expectSameRecord(back, expected);
    // A null and an empty QString compare equal with ==, so the difference has to be asked for
    // explicitly.
    EXPECT_TRUE(back.SipHostOverride.isEmpty() && !back.SipHostOverride.isNull());

    // The stored record is sealed: none of its texts are readable on disk.
    QFile file(EncryptedLocalStore::storePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // This host name is plain ASCII, so it would appear byte for byte in the file if the record
    // were stored in the clear.
    EXPECT_FALSE(file.readAll().contains("remote.example.net"));
}

TEST_F(PreferencesTest, TheCachedRecordIsSharedAndSetCurrentPreferencesTakesADeepCopy) {
    Preferences::GetCurrentPreferences(QStringLiteral("a")).Host = QStringLiteral("first.example.net");
    // The tag differs from the one above and the record is the same: the tag does not select a
    // record.
    EXPECT_EQ(Preferences::GetCurrentPreferences(QStringLiteral("b")).Host, QStringLiteral("first.example.net"));

    // Taken after the first read, because on a fresh store that read writes an empty map. The
    // later comparison then concerns SetCurrentPreferences alone.
    const QByteArray itemBefore = rawItem(QStringLiteral("Preferences"));
    Preferences editorCopy = Preferences::GetCurrentPreferences(QStringLiteral("SettingsView"));
    editorCopy.Host = QStringLiteral("second.example.net");
    editorCopy.TrustedCertificates = {QStringLiteral("x")};
    editorCopy.EnableDebugLogging = false;
    Preferences::SetCurrentPreferences(QStringLiteral("SettingsView"), editorCopy);
    // The caller's copy is changed after it was handed over, text and list alike, to show that the
    // cached record shares nothing with it.
    editorCopy.Host = QStringLiteral("changed.later");
    editorCopy.TrustedCertificates.append(QStringLiteral("y"));

    const Preferences& now = Preferences::GetCurrentPreferences(QStringLiteral("c"));
    EXPECT_EQ(now.Host, QStringLiteral("second.example.net"));
    EXPECT_EQ(now.TrustedCertificates, QStringList{QStringLiteral("x")});
    // The copy said false, so the log setting is forced here as it is on loading.
    EXPECT_TRUE(now.EnableDebugLogging);
    EXPECT_EQ(rawItem(QStringLiteral("Preferences")), itemBefore);  // nothing written
}

TEST_F(PreferencesTest, SavingBeforeAnythingWasReadWritesNothing) {
    CapturedLog log;
    Preferences::SaveToPersistence(QStringLiteral("Main.onExiting"));
    EXPECT_TRUE(log.has(QStringLiteral("Preferences.SaveToPersistence: Saving Preferences to persistence: TAG=Main.onExiting")));
    EXPECT_TRUE(log.has(QStringLiteral("Preferences.SaveToPersistence: Preferences not loaded skipping save to persistence: TAG=Main.onExiting")));
    // A first read would have created the store with an empty map, so the missing file also shows
    // that saving did not trigger a read.
    EXPECT_FALSE(QFile::exists(EncryptedLocalStore::storePath()));
    EXPECT_FALSE(Preferences::PreferencesLoaded());
}

TEST_F(PreferencesTest, AFailedSaveIsLoggedAndAlerted) {
    // The record is read while writes still work. Without a loaded record the save would be
    // skipped and there would be no failure to report.
    Preferences::GetCurrentPreferences(QStringLiteral("test")).Host = QStringLiteral("h");
    failWrites();
    CapturedLog log;
    Preferences::SaveToPersistence(QStringLiteral("Main.onSuspend"));
    // The expected text stops after the tag, so the wording of the error detail that follows is
    // left open.
    EXPECT_EQ(log.count({QStringLiteral("ERROR com.brask.dorviamobile Preferences.SaveToPersistence: Error saving Preferences: TAG=Main.onSuspend ")}), 1)
        << log.joined().toStdString();
    ASSERT_EQ(shell->alerts.size(), 1u);
    EXPECT_EQ(shell->alerts[0].message, QStringLiteral("Unable to save settings. Please check your device's available storage space."));
    EXPECT_EQ(shell->alerts[0].autoCloseDelayMs, 5000);
    EXPECT_EQ(shell->alerts[0].title, QStringLiteral("Error"));
}

TEST_F(PreferencesTest, ClearSettingsEmptiesTheItemAndTheNextReadHasTheDefaults) {
    Preferences::GetCurrentPreferences(QStringLiteral("test")) = edited();
    Preferences::SaveToPersistence(QStringLiteral("test"));
    Preferences::ClearSettings();
    EXPECT_FALSE(Preferences::PreferencesLoaded());
    // Checked once from memory and, after the restart below, once from disk: clearing must not
    // leave the edited record in either place. The fixture runs as Android, hence defaults(false).
    expectFields(Preferences::GetCurrentPreferences(QStringLiteral("test")), defaults(false));

    restart();
    expectFields(Preferences::GetCurrentPreferences(QStringLiteral("test")), defaults(false));
}

TEST_F(PreferencesTest, AnOlderRecordKeepsTheConstructorDefaultsForWhatItLacks) {
    for (const bool iOS : {false, true}) {
        SCOPED_TRACE(iOS ? "iOS" : "Android");
        platform::PlatformProfile::set(iOS ? platform::PlatformProfile::Kind::IOS : platform::PlatformProfile::Kind::Android);
        // Only two members are stored. Loading starts from a constructed record and overwrites
        // what it finds, so the rest has to come from the constructor for the platform set just
        // above.
        storeRawRecord({{QStringLiteral("Host"), QStringLiteral("old.example.net")}, {QStringLiteral("DiallingMode"), 2}});
        restart();
        const Preferences& p = Preferences::GetCurrentPreferences(QStringLiteral("test"));
        EXPECT_EQ(p.Host, QStringLiteral("old.example.net"));
        EXPECT_EQ(p.DiallingMode, 2);
        EXPECT_EQ(p.UseCallkit, iOS);
        EXPECT_DOUBLE_EQ(p.MicrophoneGain, iOS ? 50 : 35);
        EXPECT_EQ(p.SipPort, QStringLiteral("8190/SIPGateway"));
    }
}

TEST_F(PreferencesTest, TheApplicationStoreRecordOfAnEarlierVersionIsAdoptedOnce) {
    Preferences old = edited();
    old.LogSizeMaxBytes = 1000;
    // The key is the one used inside the encrypted item, but this is the application store, where
    // a typed record counts as settings to be adopted.
    shell->persistenceManager().setProperty(Constants::PKEY_PREFERENCES, QVariant::fromValue(old));
    ASSERT_TRUE(shell->persistenceManager().save());
    restart();

    const Preferences& adopted = Preferences::GetCurrentPreferences(QStringLiteral("Main.initialise"));
    EXPECT_EQ(adopted.Host, old.Host);
    // The log size is forced for an adopted record as well: 1000 becomes 52428800.
    EXPECT_EQ(adopted.LogSizeMaxBytes, 52428800);
    Preferences expected = old;
    expected.LogSizeMaxBytes = 52428800;
    expectSameRecord(adopted, expected);

    // Its application-store key is now an empty object, on disk.
    restart();
    // The old record gives way to an empty object, which a later start does not take for a record.
    EXPECT_EQ(shell->persistenceManager().getProperty(Constants::PKEY_PREFERENCES), QVariant(QVariantMap()));

    // Later starts read the "Preferences" item alone, whatever the application store holds.
    Preferences other;
    other.Host = QStringLiteral("other.example.net");
    shell->persistenceManager().setProperty(Constants::PKEY_PREFERENCES, QVariant::fromValue(other));
    ASSERT_TRUE(shell->persistenceManager().save());
    restart();
    // The host adopted earlier wins over the record planted afterwards, because the encrypted item
    // now exists and is asked first.
    EXPECT_EQ(Preferences::GetCurrentPreferences(QStringLiteral("Main.initialise")).Host, old.Host);
}

TEST_F(PreferencesTest, AMigrationWhoseWriteFailsKeepsTheOldRecordForTheNextStart) {
    Preferences old;
    old.Host = QStringLiteral("kept.example.net");
    shell->persistenceManager().setProperty(Constants::PKEY_PREFERENCES, QVariant::fromValue(old));
    ASSERT_TRUE(shell->persistenceManager().save());
    restart();
    // Writes fail only from here on, so the old record is safely in the application store and just
    // the move into the encrypted store is hit.
    failWrites();
    // The session still gets the user's settings from memory although they could not be stored.
    EXPECT_EQ(Preferences::GetCurrentPreferences(QStringLiteral("test")).Host, old.Host);

    EncryptedLocalStore::setCommitHook({});
    restart();
    const QVariant stillThere = shell->persistenceManager().getProperty(Constants::PKEY_PREFERENCES);
    // The type is what matters: a Preferences record and not the empty object left by a completed
    // move. The old copy may only be emptied once the new item has been written.
    ASSERT_EQ(stillThere.metaType(), QMetaType::fromType<Preferences>());
    // With writes working again the same record is found and adopted.
    EXPECT_EQ(Preferences::GetCurrentPreferences(QStringLiteral("test")).Host, old.Host);
}

TEST_F(PreferencesTest, WhatIsNoRecordInTheApplicationStoreIsLeftAloneAndGivesTheDefaults) {
    const std::vector<std::pair<const char*, QVariant>> values = {
        {"empty object", QVariantMap()},
        {"text", QStringLiteral("USER_PREFS")},
        {"untyped object", QVariantMap{{QStringLiteral("Host"), QStringLiteral("x")}}},
    };
    for (const auto& [what, value] : values) {
        SCOPED_TRACE(what);
        // An item written by the previous pass would be read first and hide the application store,
        // so each case starts without one.
        EncryptedLocalStore::reset();
        shell->persistenceManager().setProperty(Constants::PKEY_PREFERENCES, value);
        ASSERT_TRUE(shell->persistenceManager().save());
        restart();
        expectFields(Preferences::GetCurrentPreferences(QStringLiteral("test")), defaults(false));
        restart();
        // Read after another restart, so this is the value on disk. Even the untyped map with a
        // Host member is neither adopted nor emptied, since only the type makes it a record.
        EXPECT_EQ(shell->persistenceManager().getProperty(Constants::PKEY_PREFERENCES), value);
    }
}

TEST_F(PreferencesTest, AStoredRecordOfTheWrongTypeCountsAsNone) {
    // Without its tag the stored record comes back untyped, which is no Preferences record.
    Preferences::GetCurrentPreferences(QStringLiteral("test")).Host = QStringLiteral("h");
    Preferences::SaveToPersistence(QStringLiteral("test"));
    Preferences::resetForRestart();
    // The tag goes last, because restart() would register it again. For the same reason the
    // fixture's TearDown brings it back for later tests.
    platform::TypeRegistry::unregister(QStringLiteral("AppSettings"));
    EXPECT_TRUE(Preferences::GetCurrentPreferences(QStringLiteral("test")).Host.isNull());
}

TEST_F(PreferencesTest, AnUnreadableItemStartsFromTheDefaultsAndIsKeptUntilTheNextSave) {
    Preferences::GetCurrentPreferences(QStringLiteral("test")).Host = QStringLiteral("h");
    Preferences::SaveToPersistence(QStringLiteral("test"));

    struct Case {
        const char* what;
        std::function<void()> damage;
    };
    // The damage sits at three depths: the item's content, the record inside a readable item, and
    // the store file around them.
    const std::vector<Case> cases = {
        {"item bytes undecodable", [] { ASSERT_TRUE(EncryptedLocalStore::setItem(QStringLiteral("Preferences"), "\xff\x00garbage")); }},
        {"record undecodable inside a sound map",
         [] {
             // The outer map is written properly, so only decoding the record inside it can fail.
             const QVariantMap map{{Constants::PKEY_PREFERENCES, QVariant(QByteArray("\x9f\x01"))}};
             ASSERT_TRUE(EncryptedLocalStore::setItem(QStringLiteral("Preferences"), ObjectSerializer::writeObject(map)));
         }},
        {"whole store damaged",
         [] {
             QFile f(EncryptedLocalStore::storePath());
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // Overwrites the last three bytes and keeps the length: in a file of 200 bytes, 197
             // to 199 change.
             f.seek(f.size() - 3);
             f.write("zzz");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage();
        QFile file(EncryptedLocalStore::storePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // These bytes are the reference for the check after the first read, so they are taken once
        // the damage is on disk.
        const QByteArray damagedFile = file.readAll();
        file.close();
        // Without this the record and the store's caches would still answer from memory and the
        // damage would go unseen.
        restart();

        CapturedLog log;
        EXPECT_TRUE(Preferences::GetCurrentPreferences(QStringLiteral("Main.initialise")).Host.isNull());
        // Different layers may each report the damage, so the number of error lines is left open.
        EXPECT_GE(log.count({QStringLiteral("ERROR")}), 1);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // An absent item gets an empty map written at once, but an unreadable one must stay as it
        // is, or the first read would destroy data that might still be recovered.
        EXPECT_EQ(file.readAll(), damagedFile);
        file.close();

        // The user's next save replaces it.
        Preferences::GetCurrentPreferences(QStringLiteral("test")).Host = QStringLiteral("h");
        Preferences::SaveToPersistence(QStringLiteral("test"));
        // Reading back from disk shows that the store accepts writes again after the damage. It
        // also leaves a sound store for the next case to damage.
        restart();
        EXPECT_EQ(Preferences::GetCurrentPreferences(QStringLiteral("test")).Host, QStringLiteral("h"));
    }
}

} // namespace
