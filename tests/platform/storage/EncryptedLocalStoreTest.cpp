#include "platform/storage/CapturedLog.h"
#include "platform/storage/EncryptedLocalStore.h"
#include "platform/storage/Keychain.h"
#include "platform/storage/SystemKeychain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <gtest/gtest.h>

using platform::EncryptedLocalStore;
using Status = platform::EncryptedLocalStore::ReadStatus;

namespace {

// A keychain whose answers the test decides.
class ScriptedKeychain : public platform::Keychain {
public:
    bool answers = true;
    QHash<QString, QByteArray> entries;
    int reads = 0;

    Answer read(const QString& name, QByteArray* data) override {
        ++reads;
        if (!answers) return Answer::NoService;
        if (!entries.contains(name)) return Answer::NotFound;
        *data = entries.value(name);
        return Answer::Found;
    }
    bool write(const QString& name, const QByteArray& data) override {
        if (!answers) return false;
        entries.insert(name, data);
        return true;
    }
};

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray read(const QString& name, Status* status) { return EncryptedLocalStore::getItem(name, status); }

class EncryptedLocalStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        EncryptedLocalStore::setKeychain(nullptr);
        EncryptedLocalStore::dropCaches();
    }
    void TearDown() override {
        EncryptedLocalStore::setCommitHook({});
        EncryptedLocalStore::setKeychain(nullptr);
        EncryptedLocalStore::dropCaches();
    }
    // As a new process would find it: nothing in memory, only what is on disk.
    static void restart() { EncryptedLocalStore::dropCaches(); }
};

TEST_F(EncryptedLocalStoreTest, ItemsRoundTripThroughTheSealedFileAcrossARestart) {
    const QByteArray binary("\x00\x01\xff secret \x00", 12);
    ASSERT_TRUE(EncryptedLocalStore::isSupported());
    ASSERT_TRUE(EncryptedLocalStore::setItem(QStringLiteral("QSV_PASSWORD"), binary));
    ASSERT_TRUE(EncryptedLocalStore::setItem(QStringLiteral("Empty"), QByteArray()));
    ASSERT_TRUE(EncryptedLocalStore::setItem(QStringLiteral("Other"), "kept"));

    // Nothing of the content is visible in the file, and two writes of the same content differ
    // (fresh nonce each time).
    const QByteArray sealed = fileBytes(EncryptedLocalStore::storePath());
    EXPECT_FALSE(sealed.contains("secret"));
    EXPECT_FALSE(sealed.contains("kept"));
    ASSERT_TRUE(EncryptedLocalStore::setItem(QStringLiteral("Other"), "kept"));
    EXPECT_NE(fileBytes(EncryptedLocalStore::storePath()), sealed);

    restart();
    Status status = Status::Unsupported;
    EXPECT_EQ(read(QStringLiteral("QSV_PASSWORD"), &status), binary);
    EXPECT_EQ(status, Status::Found);
    const QByteArray empty = read(QStringLiteral("Empty"), &status);
    EXPECT_EQ(status, Status::Found);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isNull());
    EXPECT_TRUE(read(QStringLiteral("Missing"), &status).isNull());
    EXPECT_EQ(status, Status::Absent);

    ASSERT_TRUE(EncryptedLocalStore::removeItem(QStringLiteral("QSV_PASSWORD")));
    read(QStringLiteral("QSV_PASSWORD"), &status);
    EXPECT_EQ(status, Status::Absent);
    EXPECT_EQ(read(QStringLiteral("Other"), &status), QByteArray("kept"));

    ASSERT_TRUE(EncryptedLocalStore::reset());
    read(QStringLiteral("Other"), &status);
    EXPECT_EQ(status, Status::Absent);
    EXPECT_TRUE(EncryptedLocalStore::setItem(QStringLiteral("After"), "reset"));
    EXPECT_EQ(read(QStringLiteral("After"), &status), QByteArray("reset"));
}

TEST_F(EncryptedLocalStoreTest, ACrashMidWriteLeavesThePreviousContentWhole) {
    ASSERT_TRUE(EncryptedLocalStore::setItem(QStringLiteral("Preferences"), "old settings"));
    ASSERT_TRUE(EncryptedLocalStore::setItem(QStringLiteral("SavedUser"), "old user"));
    const QByteArray before = fileBytes(EncryptedLocalStore::storePath());

    // The process "dies" once the new content is in the temporary file, before the rename.
    // (On Linux the temporary file may be unnamed until the rename, so it is seen through QSaveFile.)
    bool newContentWritten = false;
    EncryptedLocalStore::setCommitHook([&](QSaveFile& file) {
        file.flush();
        newContentWritten = file.size() > 0 && fileBytes(EncryptedLocalStore::storePath()) == before;
        return false;
    });
    EXPECT_FALSE(EncryptedLocalStore::setItem(QStringLiteral("Preferences"), "new settings"));
    EXPECT_TRUE(newContentWritten);
    EncryptedLocalStore::setCommitHook({});

    // A temporary file that a real crash left behind, half written, is no part of the store.
    writeBytes(EncryptedLocalStore::storePath() + QStringLiteral(".Xq3ZtA"), before.left(before.size() / 2));

    restart();
    EXPECT_EQ(fileBytes(EncryptedLocalStore::storePath()), before);
    Status status = Status::Unsupported;
    EXPECT_EQ(read(QStringLiteral("Preferences"), &status), QByteArray("old settings"));
    EXPECT_EQ(status, Status::Found);
    EXPECT_EQ(read(QStringLiteral("SavedUser"), &status), QByteArray("old user"));

    ASSERT_TRUE(EncryptedLocalStore::setItem(QStringLiteral("Preferences"), "new settings"));
    restart();
    EXPECT_EQ(read(QStringLiteral("Preferences"), &status), QByteArray("new settings"));
    EXPECT_EQ(read(QStringLiteral("SavedUser"), &status), QByteArray("old user"));
}

TEST_F(EncryptedLocalStoreTest, ATamperedOrTruncatedFileIsReportedUnreadableAndNeverHalfRead) {
    // Each damage as the offset of one byte to flip (negative: from the end) or a new length.
    struct Damage {
        const char* what;
        qsizetype flipAt;  // 0: none
        qsizetype keep;    // -1: all
        char append;
    };
    const std::vector<Damage> damages = {
        {"one ciphertext bit flipped", -20, -1, 0},
        {"tag altered", -1, -1, 0},
        {"nonce altered", 10, -1, 0},
        {"unknown key source", 5, -1, 0},
        {"unknown version", 4, -1, 0},
        {"cut to half", 0, -2, 0},
        {"last byte cut", 0, -3, 0},
        {"cut inside the header", 0, 5, 0},
        {"emptied", 0, 0, 0},
        {"byte appended", 0, -1, 'x'},
    };
    auto apply = [](const Damage& d, const QByteArray& sound) {
        QByteArray b = sound;
        if (d.flipAt != 0) {
            const qsizetype at = d.flipAt < 0 ? b.size() + d.flipAt : d.flipAt;
            b[at] = char(b.at(at) ^ 0x21);
        }
        if (d.keep == -2) b.truncate(b.size() / 2);
        else if (d.keep == -3) b.chop(1);
        else if (d.keep >= 0) b.truncate(d.keep);
        if (d.append) b.append(d.append);
        return b;
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        EncryptedLocalStore::reset();
        ASSERT_TRUE(EncryptedLocalStore::setItem(QStringLiteral("QSV_USERNAME"), "alice"));
        const QByteArray damaged = apply(d, fileBytes(EncryptedLocalStore::storePath()));
        writeBytes(EncryptedLocalStore::storePath(), damaged);
        restart();

        CapturedLog log;
        Status status = Status::Found;
        EXPECT_TRUE(read(QStringLiteral("QSV_USERNAME"), &status).isNull());
        EXPECT_EQ(status, Status::Unreadable);
        EXPECT_EQ(log.count({QStringLiteral("ERROR EncryptedLocalStore"), QStringLiteral("QSV_USERNAME not read")}), 1) << log.joined().toStdString();
        // Reading never touches the damaged file.
        EXPECT_EQ(fileBytes(EncryptedLocalStore::storePath()), damaged);

        // The next write replaces it with a sound store.
        ASSERT_TRUE(EncryptedLocalStore::setItem(QStringLiteral("QSV_USERNAME"), "bob"));
        EXPECT_EQ(read(QStringLiteral("QSV_USERNAME"), &status), QByteArray("bob"));
        EXPECT_EQ(status, Status::Found);
    }
}

TEST_F(EncryptedLocalStoreTest, WithoutAKeychainTheKeyFileIsOwnerOnlyAndTheFallbackIsLoggedOnce) {
    auto chain = std::make_shared<ScriptedKeychain>();
    chain->answers = false;
    EncryptedLocalStore::setKeychain(chain);
    CapturedLog log;
    ASSERT_TRUE(EncryptedLocalStore::setItem(QStringLiteral("a"), "1"));
    ASSERT_TRUE(EncryptedLocalStore::setItem(QStringLiteral("b"), "2"));
    EXPECT_EQ(log.count({QStringLiteral("INFO EncryptedLocalStore"), QStringLiteral("private key file")}), 1) << log.joined().toStdString();
    EXPECT_EQ(chain->reads, 1);  // a keychain that did not answer is not asked again in this process

    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
    EXPECT_EQ(QFile(EncryptedLocalStore::keyFilePath()).permissions(), ownerOnly);
    EXPECT_EQ(QFile(EncryptedLocalStore::storePath()).permissions(), ownerOnly);
    EXPECT_EQ(QFileInfo(EncryptedLocalStore::keyFilePath()).size(), 32);

    // A key file that someone opened up is narrowed again when it is read.
    QFile(EncryptedLocalStore::keyFilePath()).setPermissions(ownerOnly | QFileDevice::ReadOther | QFileDevice::ReadGroup);
    restart();
    Status status = Status::Unsupported;
    EXPECT_EQ(read(QStringLiteral("b"), &status), QByteArray("2"));
    EXPECT_EQ(QFile(EncryptedLocalStore::keyFilePath()).permissions(), ownerOnly);
}

TEST_F(EncryptedLocalStoreTest, AnAnsweringKeychainHoldsTheKeyAndASilentOneNeverCostsTheStore) {
    auto chain = std::make_shared<ScriptedKeychain>();
    EncryptedLocalStore::setKeychain(chain);
    ASSERT_TRUE(EncryptedLocalStore::setItem(QStringLiteral("QSV_USERNAME"), "alice"));
    EXPECT_FALSE(QFile::exists(EncryptedLocalStore::keyFilePath()));
    ASSERT_EQ(chain->entries.value(QStringLiteral("EncryptedLocalStore")).size(), 32);
    const QByteArray sealed = fileBytes(EncryptedLocalStore::storePath());

    // Next start the keychain does not answer: the store is unreadable for now, and neither a
    // write nor a removal may replace it with one sealed by a fresh key file.
    chain->answers = false;
    restart();
    Status status = Status::Found;
    read(QStringLiteral("QSV_USERNAME"), &status);
    EXPECT_EQ(status, Status::Unreadable);
    EXPECT_FALSE(EncryptedLocalStore::setItem(QStringLiteral("QSV_USERNAME"), "mallory"));
    EXPECT_FALSE(EncryptedLocalStore::removeItem(QStringLiteral("QSV_USERNAME")));
    EXPECT_EQ(fileBytes(EncryptedLocalStore::storePath()), sealed);

    // The keychain is back: everything is there.
    chain->answers = true;
    restart();
    EXPECT_EQ(read(QStringLiteral("QSV_USERNAME"), &status), QByteArray("alice"));
    EXPECT_EQ(status, Status::Found);

    // A store sealed with the key file keeps using it even once a keychain answers.
    EncryptedLocalStore::reset();
    chain->answers = false;
    restart();
    ASSERT_TRUE(EncryptedLocalStore::setItem(QStringLiteral("QSV_USERNAME"), "carol"));
    chain->answers = true;
    restart();
    EXPECT_EQ(read(QStringLiteral("QSV_USERNAME"), &status), QByteArray("carol"));
}

TEST_F(EncryptedLocalStoreTest, UnsupportedOnlyWhenNeitherKeychainNorKeyFileCanBeHad) {
    // The key file's place is taken by a folder, so no key file can be read or written.
    ASSERT_TRUE(QDir().mkpath(EncryptedLocalStore::keyFilePath()));
    EXPECT_FALSE(EncryptedLocalStore::isSupported());
    EXPECT_FALSE(EncryptedLocalStore::setItem(QStringLiteral("a"), "1"));
    EXPECT_FALSE(QFile::exists(EncryptedLocalStore::storePath()));

    auto chain = std::make_shared<ScriptedKeychain>();
    EncryptedLocalStore::setKeychain(chain);
    restart();
    EXPECT_TRUE(EncryptedLocalStore::isSupported());
    EXPECT_TRUE(EncryptedLocalStore::setItem(QStringLiteral("a"), "1"));
}

TEST(SystemKeychainTest, NoServiceAnswersWithinTheBound) {
    // No session bus here: the read must come back quickly as "no service", never hang.
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    platform::SystemKeychain chain(QStringLiteral("dorvia-mobile-tests"), 2000);
    QElapsedTimer elapsed;
    elapsed.start();
    QByteArray data;
    EXPECT_EQ(chain.read(QStringLiteral("EncryptedLocalStore"), &data), platform::Keychain::Answer::NoService);
    EXPECT_LT(elapsed.elapsed(), 2500);
    EXPECT_TRUE(data.isEmpty());
    if (!bus.isEmpty()) qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
}

} // namespace
