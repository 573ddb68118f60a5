/*
 * Checks which client id and OS text a ClientDeviceInfo takes on, from the device reply on Android
 * and from Qt's name for the running system elsewhere. The fixture puts a fake native side behind
 * Utility::ExtensionId; a test stores a reply in the shared record, then constructs the object,
 * which picks its values up from there. The platform profile and the extension registry outlive a
 * test, so both are put back afterwards.
 */
#include "dto/ClientDeviceInfo.h"
#include "platform/ane/FakeNativeSide.h"
#include "platform/runtime/PlatformProfile.h"
#include "utility/Utility.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <gtest/gtest.h>

using platform::PlatformProfile;

namespace {

// Only the model and the product vary, as these decide the client id. The OS text is expected as
// osName and osVersion joined by a space, here "Android 14".
QVariantMap device(const QString& model, const QString& product) {
    return {{"model", model},       {"manufacturer", "Maker"}, {"device", "dev"},   {"product", product},
            {"brand", "Brand"},     {"osName", "Android"},     {"osVersion", "14"}, {"codename", "U"},
            {"apiCodename", "UPS"}, {"apiLevel", 34}};
}

class ClientDeviceInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformProfile::set(PlatformProfile::Kind::Android);
        record = support::FakeNativeSide::install(Utility::ExtensionId);
    }
    void TearDown() override {
        platform::ane::ExtensionRegistry::unregisterNativeSide(Utility::ExtensionId);
        // The iOS test changes the profile, which would otherwise carry over into later tests.
        PlatformProfile::set(PlatformProfile::Kind::Android);
    }
    std::shared_ptr<support::FakeNativeSide::Record> record;
};

TEST_F(ClientDeviceInfoTest, OnAndroidTheModelComesFirstThenProductThenManufacturer) {
    struct Case {
        const char* name;
        QVariant reply;
        QString clientId;
        QString os;
    };
    // Depends on the machine running the test, so the expected text is asked of Qt rather than
    // written out.
    const QString runtimeOs = QSysInfo::prettyProductName();
    // Each row takes away one more source: an empty model falls to the product, and an empty
    // product to the manufacturer. The last reply is a string instead of a map, so the id becomes
    // "Unknown" and the OS text falls back to Qt's.
    const QList<Case> cases{
        {"model", device(QStringLiteral("Pixel 7"), QStringLiteral("panther")), QStringLiteral("Pixel 7"), QStringLiteral("Android 14")},
        {"product", device(QString(), QStringLiteral("panther")), QStringLiteral("panther"), QStringLiteral("Android 14")},
        {"manufacturer", device(QString(), QString()), PlatformProfile::manufacturer(), QStringLiteral("Android 14")},
        {"nothing usable", QVariant(QStringLiteral("no device")), QStringLiteral("Unknown"), runtimeOs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        record->replies.insert(QStringLiteral("getDeviceInfo"), c.reply);
        const ClientDeviceInfo info;
        EXPECT_EQ(info.ClientID, c.clientId);
        EXPECT_EQ(info.OSString, c.os);
        EXPECT_TRUE(info.AppID.isNull());
        EXPECT_FALSE(info.ClientVersion.isEmpty());
        const QJsonObject json = QJsonDocument::fromJson(info.toJsonText().toUtf8()).object();
        EXPECT_EQ(json.value(QStringLiteral("ClientID")).toString(), c.clientId);
        // A null AppID is written as an explicit JSON null; the key is not left out.
        EXPECT_TRUE(json.value(QStringLiteral("AppID")).isNull());
        EXPECT_TRUE(json.contains(QStringLiteral("AppID")));
    }
}

TEST_F(ClientDeviceInfoTest, WithoutTheExtensionTheModelIsUnknown) {
    platform::ane::ExtensionRegistry::unregisterNativeSide(Utility::ExtensionId);
    const ClientDeviceInfo info;
    EXPECT_EQ(info.ClientID, QStringLiteral("Unknown"));
    EXPECT_EQ(info.OSString, QSysInfo::prettyProductName());
}

TEST_F(ClientDeviceInfoTest, ElsewhereTheModelIsTheOsTextFromItsLastIP) {
    PlatformProfile::set(PlatformProfile::Kind::IOS);
    const ClientDeviceInfo info;
    const QString os = QSysInfo::prettyProductName();
    // The expectation follows the host: a name such as "X iPhone 5" gives position 2 and the id
    // "iPhone 5", while a name without "iP" gives -1 and "Unknown".
    const qsizetype at = os.lastIndexOf(QLatin1String("iP"));
    EXPECT_EQ(info.ClientID, at >= 0 ? os.mid(at) : QStringLiteral("Unknown"));
    EXPECT_EQ(info.OSString, os);
    EXPECT_FALSE(info.AppID.isNull());
    EXPECT_TRUE(record->calls.isEmpty());  // the device utility is Android's
}

} // namespace
