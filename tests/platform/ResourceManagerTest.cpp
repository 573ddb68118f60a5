/*
 * Checks text lookup along a chain of locales, first against small bundles written to a temporary
 * directory and then against the built-in ones. ResourceManager is a single shared instance, so
 * its root and locale chain outlive a test and have to be put back afterwards.
 */
#include "platform/ui/ResourceManager.h"

#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using platform::ResourceManager;

namespace {
// Returns void because ASSERT_TRUE needs that. A failed open leaves only this function, and SetUp
// carries on.
void writeBundle(const QString& root, const QString& locale, const QByteArray& body) {
    QDir().mkpath(root + "/" + locale);
    QFile f(root + "/" + locale + "/resources.properties");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(body);
}

struct ResourceFixture : ::testing::Test {
    QTemporaryDir dir;
    void SetUp() override {
        // Greet exists only here, and en_US below has no Hello, so finding either from another
        // locale proves the fallback.
        writeBundle(dir.path(), "en_GB", "Hello=Hello\nColour=Colour\nGreet=Hi {0}, {1}\n");
        writeBundle(dir.path(), "en_US", "# comment\nColour=Color\n");
        writeBundle(dir.path(), "fr_CA", "Hello=Bonjour\n");
        ResourceManager::Instance().setRoot(dir.path());
    }
    void TearDown() override {
        // Without this, later tests would look in a directory that is deleted along with the
        // fixture.
        ResourceManager::Instance().setRoot(":/assets/locale");
        ResourceManager::Instance().setLocaleChain({"en_GB"});
    }
};
} // namespace

TEST_F(ResourceFixture, LooksUpAlongTheChainAndFallsBackToEnGb) {
    auto& rm = ResourceManager::Instance();
    rm.setLocaleChain({"en_US"});
    EXPECT_EQ(rm.localeChain(), (QStringList{"en_US", "en_GB"}));
    EXPECT_EQ(rm.getString("resources", "Colour"), "Color");
    EXPECT_EQ(rm.getString("resources", "Hello"), "Hello");  // from en_GB
    rm.setLocaleChain({"fr_CA", "xx_YY"});
    // xx_YY has no bundle and is dropped, while en_GB is added at the end without being asked for.
    EXPECT_EQ(rm.localeChain(), (QStringList{"fr_CA", "en_GB"}));
    EXPECT_EQ(rm.getString("resources", "Hello"), "Bonjour");
    EXPECT_EQ(rm.getString("resources", "Greet", {"Ann", "Bob"}), "Hi Ann, Bob");
}

TEST_F(ResourceFixture, MissingKeyYieldsTheKey) {
    auto& rm = ResourceManager::Instance();
    EXPECT_EQ(rm.getString("resources", "NoSuchKey"), "NoSuchKey");
    EXPECT_FALSE(rm.hasString("resources", "NoSuchKey"));
    EXPECT_EQ(rm.getString("otherBundle", "Hello"), "Hello");
}

TEST(ResourceChain, FromDeviceLanguage) {
    EXPECT_EQ(ResourceManager::chainForLanguage("fr-CA"), (QStringList{"fr_CA", "en_GB"}));
    // A bare language is given a region, es becoming es_MX. One with no match, such as de, leaves
    // en_GB alone.
    EXPECT_EQ(ResourceManager::chainForLanguage("es"), (QStringList{"es_MX", "en_GB"}));
    EXPECT_EQ(ResourceManager::chainForLanguage("en-US"), (QStringList{"en_US", "en_GB"}));
    EXPECT_EQ(ResourceManager::chainForLanguage("de"), (QStringList{"en_GB"}));
}

TEST(ResourceBundles, ShippedBundlesAreBuiltIn) {
    auto& rm = ResourceManager::Instance();
    for (const QString& locale : ResourceManager::supportedLocales()) {
        rm.setLocaleChain({locale});
        EXPECT_EQ(rm.getString("resources", "AppName"), "Dorvia Mobile") << locale.toStdString();
    }
    // No fixture restores the chain for this test, so it does so itself.
    rm.setLocaleChain({"en_GB"});
}
