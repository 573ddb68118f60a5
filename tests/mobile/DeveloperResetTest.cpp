/*
 * Checks that a developer reset wipes local data wherever it is held. The test first puts a value
 * in the application store, the preferences, the credentials and the certificate exceptions, then
 * runs the reset with a hook that notes how far it has come. Afterwards it looks at the encrypted
 * items, at the objects in memory and, after a restart, at what the disk still gives.
 */
#include "DeveloperReset.h"
#include "mobile/PersistenceFixture.h"
#include "Preferences.h"
#include "UserCredentials.h"
#include "platform/storage/EncryptedLocalStore.h"

#include <QFile>
#include <gtest/gtest.h>

using platform::EncryptedLocalStore;

namespace {

class DeveloperResetTest : public PersistenceFixture {
protected:
    // Hooks are registered by name outside the fixture and this one refers to a local of the test
    // body, so it has to be gone before another test runs a reset.
    void TearDown() override {
        DeveloperReset::removeClearHook(QStringLiteral("User.clearUser"));
        PersistenceFixture::TearDown();
    }
};

TEST_F(DeveloperResetTest, RemovesEverythingKeptAndTheCredentialsInMemory) {
    shell->persistenceManager().setProperty(QStringLiteral("SessionID"), QStringLiteral("s"));
    ASSERT_TRUE(shell->persistenceManager().save());
    Preferences::GetCurrentPreferences(QStringLiteral("test")).Host = QStringLiteral("h");
    Preferences::SaveToPersistence(QStringLiteral("test"));
    UserCredentials::Current().QsvUsername = QStringLiteral("alice");
    UserCredentials::Current().QsvPassword = QStringLiteral("pw");
    ASSERT_TRUE(UserCredentials::Current().SaveToPersistence());
    ASSERT_TRUE(EncryptedLocalStore::setItem(QStringLiteral("QSV_CERT_EXCEPTIONS"), "certs"));

    // The saved user's clear runs after the settings are cleared, while the store still exists.
    std::vector<QString> seen;
    DeveloperReset::setClearHook(QStringLiteral("User.clearUser"), [&] {
        // The hook can only be judged while it runs, so it notes the state as text and the
        // comparison waits until the reset has returned.
        seen.push_back(Preferences::PreferencesLoaded() ? QStringLiteral("loaded") : QStringLiteral("cleared"));
        seen.push_back(QFile::exists(EncryptedLocalStore::storePath()) ? QStringLiteral("store") : QStringLiteral("no store"));
    });

    DeveloperReset::ResetLocalData();

    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("cleared"), QStringLiteral("store")}));
    for (const char* item : {"Preferences", "SavedUser", "QSV_USERNAME", "QSV_PASSWORD", "QSV_CERT_EXCEPTIONS"}) {
        // Starting from Found means that the check passes only if getItem itself reports Absent.
        EncryptedLocalStore::ReadStatus status = EncryptedLocalStore::ReadStatus::Found;
        EncryptedLocalStore::getItem(QString::fromLatin1(item), &status);
        EXPECT_EQ(status, EncryptedLocalStore::ReadStatus::Absent) << item;
    }
    EXPECT_TRUE(UserCredentials::Current().QsvUsername.isNull());
    EXPECT_TRUE(UserCredentials::Current().QsvPassword.isNull());
    EXPECT_TRUE(Preferences::GetCurrentPreferences(QStringLiteral("test")).Host.isNull());

    // The application store is read after a restart, so the missing SessionID is a fact of the
    // disk and not just of memory.
    restart();
    EXPECT_FALSE(shell->persistenceManager().getProperty(QStringLiteral("SessionID")).isValid());
    EXPECT_TRUE(Preferences::GetCurrentPreferences(QStringLiteral("test")).Host.isNull());
}

} // namespace
