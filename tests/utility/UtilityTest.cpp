/*
 * Checks Utility against a recorded native side: a status raised on the shared extension context
 * is queued, its level is translated through UtilityIdLookup, and listeners get it as a
 * UtilityEvent when Clock::settle() runs the queue. The record counts contexts made and destroyed,
 * logs native calls and holds the replies for getDeviceInfo(), so sharing and disposal can be read
 * from it. Registered native sides and the platform profile are process-wide, so a test installs
 * or sets them before it makes a Utility. The later tests use the host's native side instead, and
 * raise clones of device events.
 */
#include "utility/Utility.h"
#include "utility/UtilityEvent.h"
#include "utility/UtilityIdLookup.h"

#include "audioManager/AudioManagerEvent.h"

#include "platform/ane/ExtensionRegistry.h"
#include "platform/ane/FakeNativeSide.h"
#include "platform/ane/InvalidContextError.h"
#include "platform/ane/host/HostDeviceUtility.h"
#include "platform/ane/host/HostExtensions.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/PlatformProfile.h"

#include <QSysInfo>
#include <gtest/gtest.h>
#include <stdexcept>

using platform::Clock;
using platform::Event;
using platform::PlatformProfile;
using platform::ane::ExtensionRegistry;
using support::FakeNativeSide;

namespace {

class UtilityTest : public ::testing::Test {
protected:
    // The test body's Utility instances are gone by now, so nothing still holds a registration
    // that is being removed. A fake left behind would break the test that needs no extension at
    // all. The audio manager's id is cleared too, because registerHostExtensions() takes no id and
    // is not limited to Utility. The final settle empties the queue before the next test.
    void TearDown() override {
        ExtensionRegistry::unregisterNativeSide(Utility::ExtensionId);
        ExtensionRegistry::unregisterNativeSide(QStringLiteral("net.veltro.audioManager"));
        PlatformProfile::set(PlatformProfile::Kind::Android);
        Clock::settle();
    }

    // The list is captured by pointer, so it must outlive every settle() that can still deliver to
    // this instance. The cast relies on this event id being raised with a UtilityEvent.
    static void listen(Utility& utility, QStringList* states) {
        utility.addEventListener(UtilityEvent::UtilityEventHandlerId, [states](Event& e) {
            auto& report = static_cast<UtilityEvent&>(e);
            EXPECT_EQ(report.getType(), UtilityEvent::UtilityEventHandlerId);
            *states << report.getState();
        });
    }

    // A complete, well-typed reply. Tests spoil a copy of it one key at a time, so a refusal can
    // be pinned on that key.
    static QVariantMap facts() {
        return {{"model", "Pixel 7"},     {"manufacturer", "Google"}, {"device", "panther"}, {"product", "panther"},
                {"brand", "google"},      {"osName", "Android"},     {"osVersion", "14"},    {"codename", "REL"},
                {"apiCodename", "UpsideDownCake"}, {"apiLevel", 34}};
    }
};

} // namespace

TEST_F(UtilityTest, InstancesShareOneContextAndScreenReportsBecomeEvents) {
    auto record = FakeNativeSide::install(Utility::ExtensionId);
    Utility first;
    Utility second;
    // Two instances share one context, and making them sends nothing to the native side; the first
    // call comes with startScreenListener().
    EXPECT_EQ(record->made, 1);
    EXPECT_EQ(record->contextTypes, QStringList{QString()});
    EXPECT_TRUE(record->calls.isEmpty());

    QStringList states;
    listen(first, &states);
    record->live->status(UtilityEvent::UtilityEventHandler, QStringLiteral("Platform_Screen_Off"));
    // Settling first matters: without it the empty list could just mean that the report was still
    // waiting.
    Clock::settle();
    EXPECT_TRUE(states.isEmpty());  // nothing before the listener starts

    first.startScreenListener();
    first.startScreenListener();  // started twice, still one report per notification
    ASSERT_FALSE(record->calls.isEmpty());
    EXPECT_EQ(record->calls.last(), (FakeNativeSide::Call{QStringLiteral("onUtilityListenStart"), {}}));

    // An unknown level is not dropped. It still raises an event, with NO_KEY_FOUND as its state,
    // so listeners must expect that value.
    const std::pair<const char*, const char*> cases[] = {
        {"Platform_Screen_Off", "POWER_OFF"},
        {"Platform_Screen_On", "POWER_ON"},
        {"Platform_Screen_Dim", "NO_KEY_FOUND"},
        {"platform_screen_on", "NO_KEY_FOUND"},  // exact match only
        {"", "NO_KEY_FOUND"},
    };
    for (const auto& [level, state] : cases) {
        // Cleared for each case so that the comparison is with exactly one entry. Had the second
        // start subscribed again, the first case would give POWER_OFF twice and fail.
        states.clear();
        record->live->status(UtilityEvent::UtilityEventHandler, QString::fromLatin1(level));
        Clock::settle();
        EXPECT_EQ(states, QStringList{QString::fromLatin1(state)}) << level;
    }
    EXPECT_EQ(UtilityIdLookup::NO_KEY_FOUND, QStringLiteral("NO_KEY_FOUND"));

    states.clear();
    // The status code is matched before the level: a foreign code raises no event at all, even
    // with a level the table knows.
    record->live->status(QStringLiteral("SomethingElse"), QStringLiteral("Platform_Screen_Off"));
    Clock::settle();
    EXPECT_TRUE(states.isEmpty());
}

TEST_F(UtilityTest, DeviceInfoComesFromTheNativeReply) {
    auto record = FakeNativeSide::install(Utility::ExtensionId);
    record->replies.insert(QStringLiteral("getDeviceInfo"), facts());
    Utility utility;
    const std::optional<DeviceInfo> info = utility.getDeviceInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(record->calls.last(), (FakeNativeSide::Call{QStringLiteral("getDeviceInfo"), {}}));
    EXPECT_EQ(info->model, QStringLiteral("Pixel 7"));
    EXPECT_EQ(info->manufacturer, QStringLiteral("Google"));
    EXPECT_EQ(info->device, QStringLiteral("panther"));
    EXPECT_EQ(info->brand, QStringLiteral("google"));
    EXPECT_EQ(info->osName, QStringLiteral("Android"));
    EXPECT_EQ(info->osVersion, QStringLiteral("14"));
    EXPECT_EQ(info->codename, QStringLiteral("REL"));
    EXPECT_EQ(info->apiCodename, QStringLiteral("UpsideDownCake"));
    EXPECT_EQ(info->apiLevel, 34);

    QVariantMap partial = facts();
    // The reply is taken whole or not at all. No value, a bare string, a map without brand and a
    // level that is not a number each give an empty optional, never a partly filled DeviceInfo.
    partial.remove(QStringLiteral("brand"));
    QVariantMap badLevel = facts();
    badLevel.insert(QStringLiteral("apiLevel"), QStringLiteral("thirty"));
    for (const QVariant& reply : {QVariant(), QVariant(QStringLiteral("Pixel 7")), QVariant(partial), QVariant(badLevel)}) {
        record->replies.insert(QStringLiteral("getDeviceInfo"), reply);
        EXPECT_FALSE(utility.getDeviceInfo().has_value()) << reply.typeName();
    }
    // A native side may also answer with a ready DeviceInfo inside the variant instead of a map;
    // it comes back equal to what was sent.
    record->replies.insert(QStringLiteral("getDeviceInfo"), QVariant::fromValue(*info));
    EXPECT_EQ(utility.getDeviceInfo(), info);
}

TEST_F(UtilityTest, OffAndroidNoContextNoScreenReportsAndDeviceInfoThrows) {
    auto record = FakeNativeSide::install(Utility::ExtensionId);
    // The fake stays registered, so a count of 0 contexts is due to the platform and not to an
    // absent extension.
    PlatformProfile::set(PlatformProfile::Kind::IOS);
    Utility utility;
    EXPECT_EQ(record->made, 0);
    QStringList states;
    listen(utility, &states);
    utility.startScreenListener();
    EXPECT_TRUE(record->calls.isEmpty());
    EXPECT_TRUE(states.isEmpty());
    // Written out instead of EXPECT_THROW because the message is checked too, and because
    // InvalidContextError must not be what arrives: that one stands for a context that failed or
    // was disposed of, not for the wrong platform.
    try {
        utility.getDeviceInfo();
        ADD_FAILURE() << "no error off Android";
    } catch (const platform::ane::InvalidContextError&) {
        ADD_FAILURE() << "wrong error off Android";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "getDeviceInfo is only supported on Android");
    }
    utility.dispose();
}

TEST_F(UtilityTest, ContextThatCannotBeMadeLeavesItSilentAndDeviceInfoThrows) {
    // The extension is registered but its factory yields null. Starting the listener then passes
    // quietly, while getDeviceInfo() throws; with no registration at all, as in the next test, it
    // returns an empty optional instead.
    ExtensionRegistry::registerNativeSide(Utility::ExtensionId,
                                          [](const QString&) { return std::unique_ptr<platform::ane::NativeSide>(); });
    Utility utility;
    utility.startScreenListener();
    EXPECT_THROW(utility.getDeviceInfo(), platform::ane::InvalidContextError);
    utility.dispose();
}

TEST_F(UtilityTest, WithoutTheExtensionTheDefaultImplementationDoesNothing) {
    Utility utility;
    utility.startScreenListener();
    EXPECT_FALSE(utility.getDeviceInfo().has_value());  // and no throw
    utility.dispose();
    utility.dispose();
}

TEST_F(UtilityTest, DisposeLetsGoOfTheContextOnceAndTheNextInstanceMakesANewOne) {
    auto record = FakeNativeSide::install(Utility::ExtensionId);
    auto first = std::make_unique<Utility>();
    QStringList states;
    listen(*first, &states);
    first->startScreenListener();
    first->dispose();
    // The only instance using the context has been disposed of, so the context is destroyed at
    // once, without waiting for a settle.
    EXPECT_EQ(record->destroyed, 1);
    EXPECT_EQ(record->live, nullptr);
    EXPECT_THROW(first->getDeviceInfo(), platform::ane::InvalidContextError);

    Utility second;
    // The shared context is made again on demand: the second instance brings the count to 2 and
    // does not revive the first one's.
    EXPECT_EQ(record->made, 2);
    QStringList secondStates;
    listen(second, &secondStates);
    second.startScreenListener();
    first->startScreenListener();  // an ended instance does not listen again
    first->dispose();              // nor does a second dispose let go of the new context
    EXPECT_EQ(record->destroyed, 1);
    ASSERT_NE(record->live, nullptr);

    // The first instance is destroyed while this report is still queued, so delivery has to cope
    // with that. Only the second instance hears it, and once.
    record->live->status(UtilityEvent::UtilityEventHandler, QStringLiteral("Platform_Screen_On"));
    first.reset();
    Clock::settle();
    EXPECT_TRUE(states.isEmpty());
    EXPECT_EQ(secondStates, QStringList{QStringLiteral("POWER_ON")});
}

TEST_F(UtilityTest, InstanceDestroyedWithoutDisposeHearsNothingMore) {
    auto record = FakeNativeSide::install(Utility::ExtensionId);
    // Holds the shared context throughout, so made stays at 1 when the short-lived instance joins
    // and leaves.
    Utility keeper;
    int heard = 0;
    {
        Utility shortLived;
        shortLived.addEventListener(UtilityEvent::UtilityEventHandlerId, [&](Event&) { ++heard; });
        shortLived.startScreenListener();
        // Raised while the instance lives but settled after its scope ends, which is the case
        // where a queued delivery could reach a dead object.
        record->live->status(UtilityEvent::UtilityEventHandler, QStringLiteral("Platform_Screen_Off"));
    }
    Clock::settle();  // queued for a listener whose instance is gone
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(record->made, 1);
}

TEST(UtilityIdLookup, FillsOnFirstUseAndCleanupDropsTheTable) {
    UtilityIdLookup lookup;
    EXPECT_FALSE(lookup.isFilled());
    EXPECT_EQ(lookup.getAppKey(QStringLiteral("Platform_Screen_Off")), QStringLiteral("POWER_OFF"));
    EXPECT_TRUE(lookup.isFilled());
    // Cleanup does not end the lookup's use: the next getAppKey() fills the table again.
    lookup.cleanup();
    EXPECT_FALSE(lookup.isFilled());
    EXPECT_EQ(lookup.getAppKey(QStringLiteral("Platform_Screen_On")), QStringLiteral("POWER_ON"));
}

TEST_F(UtilityTest, HostNativeSideDescribesThisMachineAndRaisesScreenReports) {
    platform::ane::registerHostExtensions();
    Utility utility;
    const std::optional<DeviceInfo> info = utility.getDeviceInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->model, QSysInfo::machineHostName());
    EXPECT_EQ(info->osVersion, QSysInfo::productVersion());

    QStringList states;
    listen(utility, &states);
    utility.startScreenListener();
    // False stands for the screen going off and true for it coming on. Both are queued before a
    // single settle, so the expected list also checks that order is kept.
    platform::ane::host::HostDeviceUtility::raiseScreenState(false);
    platform::ane::host::HostDeviceUtility::raiseScreenState(true);
    Clock::settle();
    EXPECT_EQ(states, (QStringList{QStringLiteral("POWER_OFF"), QStringLiteral("POWER_ON")}));
    utility.dispose();
}

TEST(DeviceEvents, ACloneRaisedAgainReachesEveryListenerWithTheSameFields) {
    const auto raiseClone = [](platform::Event& original, auto fields) {
        platform::EventDispatcher dispatcher;
        QStringList heard;
        // Two listeners are needed to see the stop flag: if the clone had copied it, the first
        // would hear the event and the second would not, leaving one entry instead of two.
        for (int i = 0; i < 2; ++i)
            dispatcher.addEventListener(original.type(), [&](Event& e) { heard << fields(e); });
        original.stopImmediatePropagation();  // stopped where it was first raised
        const std::unique_ptr<Event> copy = original.clone();
        EXPECT_FALSE(copy->bubbles());
        EXPECT_FALSE(copy->cancelable());
        dispatcher.dispatchEvent(*copy);
        return heard;
    };
    UtilityEvent screen(UtilityEvent::UtilityEventHandlerId, QStringLiteral("POWER_OFF"));
    // The reference dynamic_cast throws std::bad_cast if clone() gives back a plain Event, so this
    // checks the clone's class as well as its fields.
    EXPECT_EQ(raiseClone(screen, [](Event& e) -> QString { auto& u = dynamic_cast<UtilityEvent&>(e); return u.getType() + '/' + u.getState(); }),
              QStringList(2, QStringLiteral("UTILITY_EVENT_HANDLER_ID/POWER_OFF")));
    AudioManagerEvent device(AudioManagerEvent::AudioManagerDeviceStatus, QStringLiteral("DEVICE_HEADSET_DISCONNECTED"));
    EXPECT_EQ(raiseClone(device, [](Event& e) -> QString { auto& a = dynamic_cast<AudioManagerEvent&>(e); return a.getType() + '/' + a.getStatus(); }),
              QStringList(2, QStringLiteral("AUDIOMANAGER_DEVICE_STATUS/DEVICE_HEADSET_DISCONNECTED")));
}
