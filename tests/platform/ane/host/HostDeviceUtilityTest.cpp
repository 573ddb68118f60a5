/*
 * Checks the desktop device utility through an ExtensionContext. The map of device facts must
 * agree with what QSysInfo gives on the same machine, and screen reports must reach a context only
 * after its listen call and before its disposal. raiseScreenState() is static, so it finds the
 * listening native sides through shared state and not through the context under test.
 */
#include "platform/ane/ExtensionContext.h"
#include "platform/ane/ExtensionRegistry.h"
#include "platform/ane/StatusEvent.h"
#include "platform/ane/host/HostDeviceUtility.h"
#include "platform/ane/host/HostExtensions.h"
#include "platform/runtime/Clock.h"

#include <QSysInfo>
#include <gtest/gtest.h>

using platform::Clock;
using platform::Event;
using platform::ane::ExtensionContext;
using platform::ane::ExtensionRegistry;
using platform::ane::StatusEvent;
using platform::ane::host::HostDeviceUtility;

namespace {
class HostDeviceUtilityTest : public ::testing::Test {
protected:
    void SetUp() override { platform::ane::registerHostExtensions(); }
    // Both ids set up by registerHostExtensions() are removed, so no factory or live side carries
    // over into the next test.
    void TearDown() override {
        ExtensionRegistry::unregisterNativeSide(HostDeviceUtility::ExtensionId);
        ExtensionRegistry::unregisterNativeSide(QStringLiteral("net.veltro.audioManager"));
    }
};
} // namespace

TEST_F(HostDeviceUtilityTest, DeviceFactsComeFromThisMachine) {
    auto context = ExtensionContext::createExtensionContext(HostDeviceUtility::ExtensionId);
    ASSERT_NE(context, nullptr);
    const QVariantMap facts = context->call(QStringLiteral("getDeviceInfo")).toMap();
    const QStringList keys{"model", "manufacturer", "device", "product", "brand",
                           "osName", "osVersion", "codename", "apiCodename", "apiLevel"};
    for (const QString& k : keys) EXPECT_TRUE(facts.contains(k)) << k.toStdString();
    // Every expected key was found above, so an equal size means there are no extra ones.
    EXPECT_EQ(facts.size(), keys.size());
    EXPECT_EQ(facts.value("model").toString(), QSysInfo::machineHostName());
    EXPECT_EQ(facts.value("product").toString(), QSysInfo::prettyProductName());
    EXPECT_EQ(facts.value("osName").toString(), QSysInfo::kernelType());
    EXPECT_EQ(facts.value("osVersion").toString(), QSysInfo::productVersion());
    EXPECT_EQ(facts.value("codename").toString(), QSysInfo::kernelVersion());
    // The type is checked because toInt() or toString() would quietly accept a number stored as
    // text.
    EXPECT_EQ(facts.value("apiLevel").typeId(), QMetaType::Int);
    EXPECT_FALSE(facts.value("device").toString().isEmpty());  // the offscreen screen is still a screen
}

TEST_F(HostDeviceUtilityTest, ScreenReportsFlowOnlyOnceTheListenerStarted) {
    auto context = ExtensionContext::createExtensionContext(HostDeviceUtility::ExtensionId);
    QStringList heard;
    context->addEventListener(StatusEvent::STATUS, [&](Event& e) {
        auto& s = static_cast<StatusEvent&>(e);
        heard << s.code() + QLatin1Char('/') + s.level();
    });
    // This report must be discarded, not held back: if it were kept until listening starts, the
    // list compared below would have three entries.
    HostDeviceUtility::raiseScreenState(false);
    Clock::settle();
    EXPECT_TRUE(heard.isEmpty());

    context->call(QStringLiteral("onUtilityListenStart"));
    // Off and then on, both before one settle(), so the comparison also checks that reports arrive
    // in the order they were raised.
    HostDeviceUtility::raiseScreenState(false);
    HostDeviceUtility::raiseScreenState(true);
    Clock::settle();
    EXPECT_EQ(heard, (QStringList{"UTILITY_EVENT_HANDLER/Platform_Screen_Off", "UTILITY_EVENT_HANDLER/Platform_Screen_On"}));

    context->dispose();
    HostDeviceUtility::raiseScreenState(true);  // the disposed side is gone from the list
    Clock::settle();
    EXPECT_EQ(heard.size(), 2);
}
