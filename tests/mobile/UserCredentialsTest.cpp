/*
 * Checks how user name and password travel between UserCredentials and the encrypted store. The
 * first Current() reads both items and later calls return the same object, so a test that needs a
 * second read calls restart() or forget() first. SaveToPersistence() writes the values back as
 * UTF-8. Failures must be reported without the values reaching the log.
 */
#include "platform/ui/ResourceManager.h"
#include "mobile/PersistenceFixture.h"
#include "UserCredentials.h"
#include "platform/storage/CapturedLog.h"
#include "platform/storage/EncryptedLocalStore.h"

#include <QDir>
#include <gtest/gtest.h>
#include <stdexcept>

using platform::EncryptedLocalStore;

namespace {

class UserCredentialsTest : public PersistenceFixture {};

const QString kUser = QStringLiteral("Jürgen.Müller@société.fr");
// Mixes characters of one, two, three and four UTF-8 bytes with quotes and a backslash, so a wrong
// encoding or any escaping would change it.
const QString kPassword = QStringLiteral("пароль€ 密码 😀 \"'\\");

TEST_F(UserCredentialsTest, NonAsciiCredentialsComeBackUnchangedAsTheirUtf8Bytes) {
    CapturedLog log;
    UserCredentials& c = UserCredentials::Current();
    // Null means the store has no such item, which is kept apart from an item that is empty.
    EXPECT_TRUE(c.QsvUsername.isNull());
    EXPECT_TRUE(c.QsvPassword.isNull());
    c.QsvUsername = kUser;
    c.QsvPassword = kPassword;
    EXPECT_TRUE(c.SaveToPersistence());
    EXPECT_EQ(EncryptedLocalStore::getItem(QStringLiteral("QSV_USERNAME")), kUser.toUtf8());
    EXPECT_EQ(EncryptedLocalStore::getItem(QStringLiteral("QSV_PASSWORD")), kPassword.toUtf8());

    restart();
    const UserCredentials& back = UserCredentials::Current();
    EXPECT_EQ(back.QsvUsername, kUser);
    EXPECT_EQ(back.QsvPassword, kPassword);
    EXPECT_EQ(&back, &UserCredentials::Current());
    EXPECT_FALSE(log.joined().contains(kPassword)) << log.joined().toStdString();
}

// The second value is in the store but is not seen, because Current() keeps what it first read.
TEST_F(UserCredentialsTest, TheStoreIsReadOncePerProcess) {
    ASSERT_TRUE(EncryptedLocalStore::setItem(QStringLiteral("QSV_USERNAME"), "first"));
    EXPECT_EQ(UserCredentials::Current().QsvUsername, QStringLiteral("first"));
    ASSERT_TRUE(EncryptedLocalStore::setItem(QStringLiteral("QSV_USERNAME"), "second"));
    EXPECT_EQ(UserCredentials::Current().QsvUsername, QStringLiteral("first"));
    EXPECT_TRUE(UserCredentials::Current().QsvPassword.isNull());
}

TEST_F(UserCredentialsTest, EmptyItemsAreEmptyTextsAndBadBytesAreAbsentAndLogged) {
    ASSERT_TRUE(EncryptedLocalStore::setItem(QStringLiteral("QSV_USERNAME"), QByteArray()));
    // The length covers the six letters and two bytes that cannot occur in UTF-8.
    ASSERT_TRUE(EncryptedLocalStore::setItem(QStringLiteral("QSV_PASSWORD"), QByteArray("secret\xff\xfe", 8)));
    CapturedLog log;
    const UserCredentials& c = UserCredentials::Current();
    EXPECT_TRUE(c.QsvUsername.isEmpty());
    EXPECT_FALSE(c.QsvUsername.isNull());
    EXPECT_TRUE(c.QsvPassword.isNull());
    EXPECT_TRUE(log.has(QStringLiteral("UserCredentials.Current: QSV_PASSWORD is not UTF-8 text; left absent")));
    EXPECT_FALSE(log.joined().contains(QStringLiteral("secret")));

    // A sequence cut at the end is no more text than a wrong one.
    for (const QByteArray& cut : {QByteArray("abc\xc3"), QByteArray("abc\xe2\x82"), QByteArray("\xf0\x9f\x98")}) {
        // Both the loaded object and the store's caches are dropped, so each cut sequence is
        // really read.
        UserCredentials::forget();
        EncryptedLocalStore::dropCaches();
        ASSERT_TRUE(EncryptedLocalStore::setItem(QStringLiteral("QSV_USERNAME"), cut));
        EXPECT_TRUE(UserCredentials::Current().QsvUsername.isNull()) << cut.toHex().toStdString();
    }
}

TEST_F(UserCredentialsTest, AnUnsupportedStoreThrowsTheResourceText) {
    // No keychain and no place for a key file.
    ASSERT_TRUE(QDir().mkpath(EncryptedLocalStore::keyFilePath()));
    restart();
    try {
        UserCredentials::Current();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  platform::ResourceManager::Instance().getString("resources", "EncryptedStorageNotSupported"));
        // If the text were missing and the lookup gave back its key, the comparison above could
        // still match; this rules that out.
        EXPECT_STRNE(e.what(), "EncryptedStorageNotSupported");
    }
}

TEST_F(UserCredentialsTest, AFailedWriteIsReportedWithoutTheValues) {
    UserCredentials& c = UserCredentials::Current();
    c.QsvUsername = kUser;
    c.QsvPassword = kPassword;
    // Comes after Current(), so loading works and just the save fails.
    failWrites();
    CapturedLog log;
    EXPECT_FALSE(c.SaveToPersistence());
    EXPECT_TRUE(log.has(QStringLiteral("UserCredentials.SaveToPersistence: QSV_PASSWORD could not be written")));
    EXPECT_FALSE(log.joined().contains(kPassword));
    EXPECT_FALSE(log.joined().contains(kUser));
}

} // namespace
