/*
 * Exercises a key-value store whose whole map lives in EncryptedLocalStore as one serialized item,
 * with each value serialized separately inside it. The name given to PersistenceManagerFile is the
 * item's name, so objects built with the same name see the same data. Where the stored form
 * matters, the tests plant or read the item directly through ObjectSerializer.
 */
#include "mobile/PersistenceFixture.h"
#include "platform/storage/CapturedLog.h"
#include "platform/storage/EncryptedLocalStore.h"
#include "platform/storage/ObjectSerializer.h"
#include "util/PersistenceManagerFile.h"

#include <gtest/gtest.h>

using platform::EncryptedLocalStore;
using platform::ObjectSerializer;

namespace {

class PersistenceManagerFileTest : public PersistenceFixture {};

TEST_F(PersistenceManagerFileTest, ReadsAreIndependentCopiesAndEveryWriteKeepsTheOtherKeys) {
    PersistenceManagerFile store(QStringLiteral("SavedUser"));
    // Construction alone does not initialise the store; the writes below do, with no explicit
    // load.
    EXPECT_FALSE(store.initialized());
    Preferences first;
    first.Host = QStringLiteral("a.example.net");
    store.setProperty(QStringLiteral("CurrentUser"), QVariant::fromValue(first));
    store.setProperty(QStringLiteral("Other"), QStringLiteral("kept"));
    EXPECT_TRUE(store.initialized());

    Preferences one = store.getProperty(QStringLiteral("CurrentUser")).value<Preferences>();
    const Preferences two = store.getProperty(QStringLiteral("CurrentUser")).value<Preferences>();
    EXPECT_EQ(one.Host, two.Host);
    // Changing a returned copy must not reach the store, so a caller's edit counts only once it
    // goes back through setProperty.
    one.Host = QStringLiteral("changed");
    EXPECT_EQ(store.getProperty(QStringLiteral("CurrentUser")).value<Preferences>().Host, QStringLiteral("a.example.net"));

    first.Host = QStringLiteral("b.example.net");
    store.setProperty(QStringLiteral("CurrentUser"), QVariant::fromValue(first));
    EXPECT_EQ(store.getProperty(QStringLiteral("CurrentUser")).value<Preferences>().Host, QStringLiteral("b.example.net"));

    // Every write went to the item at once; the other stores stand apart.
    restart();
    PersistenceManagerFile reread(QStringLiteral("SavedUser"));
    EXPECT_EQ(reread.getProperty(QStringLiteral("CurrentUser")).value<Preferences>().Host, QStringLiteral("b.example.net"));
    EXPECT_EQ(reread.getProperty(QStringLiteral("Other")).toString(), QStringLiteral("kept"));
    EXPECT_FALSE(PersistenceManagerFile(QStringLiteral("Preferences")).getProperty(QStringLiteral("Other")).isValid());

    reread.setProperty(QString(), 1);  // ignored
    reread.clear();
    EXPECT_FALSE(reread.getProperty(QStringLiteral("Other")).isValid());
    // A fresh object reads the item itself, which shows that clear reached storage and not just
    // the map in memory.
    EXPECT_FALSE(PersistenceManagerFile(QStringLiteral("SavedUser")).getProperty(QStringLiteral("CurrentUser")).isValid());
}

TEST_F(PersistenceManagerFileTest, OneUndecodableValueSpoilsNoOther) {
    // The outer map decodes normally. Only the bytes under Bad do not, so the failure has to stay
    // with that one key.
    const QVariantMap map{{QStringLiteral("Bad"), QVariant(QByteArray("\x9f\x01\x02"))},
                          {QStringLiteral("Good"), QVariant(ObjectSerializer::writeObject(QStringLiteral("fine")))}};
    ASSERT_TRUE(EncryptedLocalStore::setItem(QStringLiteral("SavedUser"), ObjectSerializer::writeObject(map)));

    CapturedLog log;
    PersistenceManagerFile store(QStringLiteral("SavedUser"));
    EXPECT_FALSE(store.getProperty(QStringLiteral("Bad")).isValid());
    EXPECT_TRUE(log.has(QStringLiteral("PersistenceManagerFile.getProperty: SavedUser/Bad cannot be decoded"))) << log.joined().toStdString();
    EXPECT_EQ(store.getProperty(QStringLiteral("Good")).toString(), QStringLiteral("fine"));
    // An absent key also gives an invalid QVariant, so the result alone does not tell a missing
    // value from an undecodable one.
    EXPECT_FALSE(store.getProperty(QStringLiteral("Absent")).isValid());
}

TEST_F(PersistenceManagerFileTest, LoadWritesAnEmptyMapForAMissingItemAndSaveReportsAFailedWrite) {
    PersistenceManagerFile store(QStringLiteral("Preferences"));
    EXPECT_TRUE(store.load());
    // The second load meets the empty map written by the first and must accept it just as it
    // accepted a missing item.
    EXPECT_TRUE(store.load());
    EXPECT_EQ(ObjectSerializer::readObject(EncryptedLocalStore::getItem(QStringLiteral("Preferences"))), QVariant(QVariantMap()));
    EXPECT_TRUE(store.save(QStringLiteral("test")));

    failWrites();
    CapturedLog log;
    store.setProperty(QStringLiteral("USER_PREFS"), 1);  // not reported, only logged with its key
    EXPECT_TRUE(log.has(QStringLiteral("PersistenceManagerFile.setProperty: Preferences/USER_PREFS could not be written")))
        << log.joined().toStdString();
    // Unlike setProperty, save hands the failure back to its caller.
    EXPECT_FALSE(store.save(QStringLiteral("test")));
}

} // namespace
