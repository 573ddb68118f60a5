/*
 * Checks that values pass from one ApplicationStore to another through the file. A fresh instance
 * stands in for a new process, since it loads from disk while it is being constructed. The fixture
 * registers the tag for Entry before each test and removes it afterwards, so the record can come
 * back as its own type and the shared registry is left without it.
 */
#include "platform/storage/ApplicationStore.h"
#include "platform/storage/CapturedLog.h"
#include "platform/storage/TypeRegistry.h"

#include <QFile>
#include <gtest/gtest.h>

using platform::ApplicationStore;

namespace {

// Q_GADGET gives the struct a meta-object, so its members can be stored by property name without
// it being a QObject.
struct Entry {
    Q_GADGET
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(int Size MEMBER Size)
public:
    QString Name;
    int Size = 0;
};

// A file that cannot be opened reads as empty bytes, the same as an empty file.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ApplicationStoreTest : public ::testing::Test {
protected:
    void SetUp() override { platform::TypeRegistry::registerType<Entry>(QStringLiteral("TestEntry")); }
    void TearDown() override { platform::TypeRegistry::unregister(QStringLiteral("TestEntry")); }
};

TEST_F(ApplicationStoreTest, SavedValuesComeBackInANewProcessAsIndependentCopies) {
    {
        // The inner block destroys this store before the second one is built, which leaves the
        // file as their only link.
        ApplicationStore store;
        store.setProperty(QStringLiteral("HasWcfBeenConnected"), true);
        store.setProperty(QStringLiteral("VersionDialogShown"), QStringLiteral("5.1"));
        store.setProperty(QStringLiteral("Record"), QVariant::fromValue(Entry{QStringLiteral("é"), 3}));
        store.setProperty(QStringLiteral("USER_PREFS"), QVariantMap{});
        ASSERT_TRUE(store.save());
        store.setProperty(QStringLiteral("AfterSave"), 2);  // never saved
    }
    const ApplicationStore store;
    EXPECT_EQ(store.getProperty(QStringLiteral("HasWcfBeenConnected")), QVariant(true));
    EXPECT_EQ(store.getProperty(QStringLiteral("VersionDialogShown")).toString(), QStringLiteral("5.1"));
    const QVariant record = store.getProperty(QStringLiteral("Record"));
    ASSERT_EQ(record.metaType(), QMetaType::fromType<Entry>());
    EXPECT_EQ(record.value<Entry>().Name, QStringLiteral("é"));
    // An empty map is still a stored value: it must come back as a valid QVariantMap, unlike the
    // invalid result for a missing name.
    const QVariant blank = store.getProperty(QStringLiteral("USER_PREFS"));
    EXPECT_EQ(blank.metaType(), QMetaType::fromType<QVariantMap>());
    EXPECT_TRUE(blank.toMap().isEmpty());
    EXPECT_FALSE(store.getProperty(QStringLiteral("AfterSave")).isValid());
    EXPECT_FALSE(store.getProperty(QStringLiteral("Missing")).isValid());

    Entry first = store.getProperty(QStringLiteral("Record")).value<Entry>();
    first.Size = 99;
    EXPECT_EQ(store.getProperty(QStringLiteral("Record")).value<Entry>().Size, 3);
}

TEST_F(ApplicationStoreTest, ADamagedFileIsLoggedStartsEmptyAndStaysUntilTheNextSave) {
    ApplicationStore first;
    first.setProperty(QStringLiteral("SessionState"), 1);
    ASSERT_TRUE(first.save());
    QByteArray bytes = fileBytes(first.path());
    // Without its last two bytes the encoded content ends too early to be read whole.
    bytes.chop(2);
    {
        QFile f(first.path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // The log must be listening before the store is built, because the load error is written
    // during construction.
    CapturedLog log;
    ApplicationStore damaged;
    EXPECT_TRUE(log.has(QStringLiteral("ERROR ApplicationStore ApplicationStore.load")));
    EXPECT_FALSE(damaged.getProperty(QStringLiteral("SessionState")).isValid());
    EXPECT_EQ(fileBytes(damaged.path()), bytes);

    damaged.setProperty(QStringLiteral("LastLoad"), 5);
    ASSERT_TRUE(damaged.save());
    EXPECT_EQ(ApplicationStore().getProperty(QStringLiteral("LastLoad")).toInt(), 5);
}

TEST_F(ApplicationStoreTest, ClearEmptiesTheStoreOnDisk) {
    ApplicationStore store;
    store.setProperty(QStringLiteral("CallHistory"), QStringLiteral("x"));
    ASSERT_TRUE(store.save());
    ASSERT_TRUE(store.clear());
    EXPECT_FALSE(store.getProperty(QStringLiteral("CallHistory")).isValid());
    // No save follows clear(), so a fresh store finding nothing shows that clear() reaches the
    // disk by itself.
    EXPECT_FALSE(ApplicationStore().getProperty(QStringLiteral("CallHistory")).isValid());
}

} // namespace

#include "ApplicationStoreTest.moc"
