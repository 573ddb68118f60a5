/*
 * Checks AudioManager against three kinds of native side: a fake that records calls and returns
 * prepared replies, none at all, and the host's own. The native side must be registered before the
 * first manager is constructed, because that constructor makes the context and starts the
 * telephony listener. Later managers share this context, so it must be ended after each test.
 * Status reports travel the other way, from the native side through the first manager to its
 * listeners, and are delivered once the clock settles.
 */
#include "audioManager/AudioManager.h"
#include "audioManager/AudioManagerEvent.h"

#include "platform/ane/ExtensionRegistry.h"
#include "platform/ane/FakeNativeSide.h"
#include "platform/ane/WavFile.h"
#include "platform/ane/host/HostAudioManager.h"
#include "platform/ane/host/HostExtensions.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Storage.h"

#include <QDir>
#include <QAudioDevice>
#include <QMediaDevices>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using platform::Clock;
using platform::Event;
using platform::ane::ExtensionRegistry;
using support::FakeNativeSide;
using Call = FakeNativeSide::Call;

namespace {

const QString Category = QStringLiteral("audioManager");

class AudioManagerTest : public ::testing::Test {
protected:
    // Runs after the managers of the test body are destroyed. Settling at the end delivers what is
    // still queued, so that it cannot reach the next test.
    void TearDown() override {
        // Ends the shared context, so that the next test's first instance makes its own.
        ExtensionRegistry::unregisterNativeSide(AudioManager::ExtensionId);
        ExtensionRegistry::unregisterNativeSide(QStringLiteral("net.veltro.utility"));
        Clock::settle();
    }

    // Collects the status of each device report in the caller's list. The listener keeps the
    // pointer, so the list must stay alive for as long as reports can arrive.
    static void listen(AudioManager& manager, QStringList* statuses) {
        manager.addEventListener(AudioManagerEvent::AudioManagerDeviceStatus, [statuses](Event& e) {
            auto& report = static_cast<AudioManagerEvent&>(e);
            EXPECT_EQ(report.getType(), QStringLiteral("AUDIOMANAGER_DEVICE_STATUS"));
            *statuses << report.getStatus();
        });
    }

    // Constructed before the test body runs, so it also catches what the manager logs from its
    // constructor.
    support::RecordingTarget logs;
};

} // namespace

// The exact list of calls matters: construction makes one context and calls one native function,
// nothing more.
TEST_F(AudioManagerTest, FirstInstanceMakesTheContextAndStartsTheTelephonyListener) {
    auto record = FakeNativeSide::install(AudioManager::ExtensionId);
    AudioManager manager;
    EXPECT_EQ(record->made, 1);
    EXPECT_EQ(record->contextTypes, QStringList{QString()});
    EXPECT_EQ(record->calls, (QList<Call>{Call{QStringLiteral("TelephonyStateFunction"), {}}}));
    EXPECT_EQ(logs.messages(Category), (QStringList{QStringLiteral("audioManager"), QStringLiteral("audioManager exit")}));
}

// Pairs each operation with the one native call it must make, arguments and their types included.
// The method and native names agree except for onProximityStop, which calls onProximityStart with
// the argument 1, while onProximityStart passes none.
TEST_F(AudioManagerTest, OperationsCallTheirNativeFunctions) {
    auto record = FakeNativeSide::install(AudioManager::ExtensionId);
    AudioManager manager;
    record->calls.clear();
    struct Case {
        std::function<void()> op;
        Call expected;
    };
    const Case cases[] = {
        {[&] { manager.connectToDevice(); }, {"connectToDevice", {}}},
        {[&] { manager.disconnectFromDevice(); }, {"disconnectFromDevice", {}}},
        {[&] { manager.outputDeviceSelection(); }, {"outputDeviceSelection", {}}},
        {[&] { manager.hasExtenalDevice(); }, {"hasExtenalDevice", {}}},
        {[&] { manager.requestAudioFocus(); }, {"requestAudioFocus", {}}},
        {[&] { manager.releaseAudioFocus(); }, {"releaseAudioFocus", {}}},
        {[&] { manager.stopAudio(); }, {"stopAudio", {}}},
        {[&] { manager.playAudio("/data/ring.mp3", 0, true, false, 3); }, {"playAudio", {"/data/ring.mp3", 0.0, true, false, 3}}},
        {[&] { manager.disableOptimizations(); }, {"disableOptimizations", {}}},
        {[&] { manager.onCallVibrateStart(1000); }, {"onCallVibrateStart", {1000}}},
        {[&] { manager.getPhoneState(); }, {"getPhoneState", {}}},
        {[&] { manager.onProximityStart(); }, {"onProximityStart", {}}},
        {[&] { manager.onProximityStop(); }, {"onProximityStart", {1}}},
        {[&] { manager.removeListener(); }, {}},
    };
    // Clearing the record for each case lets the whole list be compared, so an extra call fails as
    // surely as a missing one.
    for (const Case& c : cases) {
        record->calls.clear();
        c.op();
        // A case without a name stands for an operation that must not reach the native side; that
        // is removeListener.
        const QList<Call> expected = c.expected.name.isEmpty() ? QList<Call>{} : QList<Call>{c.expected};
        EXPECT_EQ(record->calls, expected) << c.expected.name.toStdString();
    }
    // All the operations went through the context made at construction.
    ASSERT_EQ(record->made, 1);
}

// Without a prepared reply the results are false and an empty string. Replies added later take
// effect at once, so the manager asks the native side each time and does not keep an earlier
// answer.
TEST_F(AudioManagerTest, RepliesBecomeResults) {
    auto record = FakeNativeSide::install(AudioManager::ExtensionId);
    AudioManager manager;
    EXPECT_FALSE(manager.hasExtenalDevice());
    EXPECT_FALSE(manager.playAudio("a", 0, true, true, 7));
    EXPECT_EQ(manager.getPhoneState(), QString());
    record->replies.insert("hasExtenalDevice", true);
    record->replies.insert("playAudio", true);
    record->replies.insert("getPhoneState", QStringLiteral("CALL_STATE_OFFHOOK"));
    EXPECT_TRUE(manager.hasExtenalDevice());
    EXPECT_TRUE(manager.playAudio("a", 0, true, true, 7));
    EXPECT_EQ(manager.getPhoneState(), QStringLiteral("CALL_STATE_OFFHOOK"));
}

// The code of a report decides whether it is passed on, and its level becomes the status that
// listeners see.
TEST_F(AudioManagerTest, DeviceReportsAreLoggedAndDispatchedOthersIgnored) {
    auto record = FakeNativeSide::install(AudioManager::ExtensionId);
    AudioManager manager;
    QStringList statuses;
    listen(manager, &statuses);
    EXPECT_TRUE(manager.hasEventListener(AudioManagerEvent::AudioManagerDeviceStatus));
    // Drops the constructor's messages, so the log check below sees only those caused by the
    // reports.
    logs.entries.clear();

    record->live->status(QStringLiteral("AudioOutputDeviceStatus"), QStringLiteral("DEVICE_HEADSET_DISCONNECTED"));
    // Differs from the report above in its code; it must be neither dispatched nor logged.
    record->live->status(QStringLiteral("SomethingElse"), QStringLiteral("DEVICE_HEADSET_CONNECTED"));
    Clock::settle();
    EXPECT_EQ(statuses, QStringList{QStringLiteral("DEVICE_HEADSET_DISCONNECTED")});
    EXPECT_EQ(logs.messages(Category),
              QStringList{QStringLiteral("audioManager AudioOutputDeviceStatus event received "
                                         "{\"code\":\"AudioOutputDeviceStatus\",\"level\":\"DEVICE_HEADSET_DISCONNECTED\"}")});

    // Cuts the manager off from native reports. The listener added above is not removed by the
    // test, yet its list must stay at one entry.
    manager.removeListener();
    record->live->status(QStringLiteral("AudioOutputDeviceStatus"), QStringLiteral("DEVICE_HEADSET_DISCONNECTED"));
    Clock::settle();
    EXPECT_EQ(statuses.size(), 1);
}

// Sharing works in one direction only: the second manager can call native functions, but reports
// reach just the instance that made the context.
TEST_F(AudioManagerTest, SecondInstanceSharesTheContextAndHearsNothing) {
    auto record = FakeNativeSide::install(AudioManager::ExtensionId);
    AudioManager first;
    logs.entries.clear();
    AudioManager second;
    EXPECT_EQ(record->made, 1);
    EXPECT_TRUE(logs.messages(Category).isEmpty());
    EXPECT_EQ(record->calls.size(), 1);  // no second TelephonyStateFunction

    QStringList firstStatuses;
    QStringList secondStatuses;
    listen(first, &firstStatuses);
    listen(second, &secondStatuses);
    record->live->status(QStringLiteral("AudioOutputDeviceStatus"), QStringLiteral("DEVICE_HEADSET_DISCONNECTED"));
    Clock::settle();
    EXPECT_EQ(firstStatuses.size(), 1);
    EXPECT_TRUE(secondStatuses.isEmpty());

    // Shows that the shared context does serve the second instance for outgoing calls.
    second.requestAudioFocus();
    EXPECT_EQ(record->calls.last(), (Call{"requestAudioFocus", {}}));
}

// No native side is registered here, so loading fails during construction. That is logged, and
// each operation afterwards must do nothing or give a neutral result.
TEST_F(AudioManagerTest, WithoutTheExtensionEveryOperationIsNeutral) {
    AudioManager manager;
    EXPECT_EQ(logs.messages(Category), (QStringList{QStringLiteral("audioManager"),
                                                    QStringLiteral("audioManager filed to load extension"),
                                                    QStringLiteral("audioManager exit")}));
    manager.connectToDevice();
    manager.disconnectFromDevice();
    manager.outputDeviceSelection();
    manager.requestAudioFocus();
    manager.releaseAudioFocus();
    manager.stopAudio();
    manager.disableOptimizations();
    manager.onCallVibrateStart(1000);
    manager.onProximityStart();
    manager.onProximityStop();
    manager.removeListener();
    EXPECT_FALSE(manager.hasExtenalDevice());
    EXPECT_FALSE(manager.playAudio("/assets/Sounds/ring.mp3", 0, true, true, 7));
    // isEmpty is also true for a null string, so the second check is needed to show that the state
    // is empty but not null.
    const QString state = manager.getPhoneState();
    EXPECT_TRUE(state.isEmpty());
    EXPECT_FALSE(state.isNull());
}

// Runs on the real machine, so the expected values are worked out from its audio devices and the
// test holds with or without any.
TEST_F(AudioManagerTest, HostNativeSideIdlesThePhoneAndPlaysOrRefusesTones) {
    platform::ane::registerHostExtensions();
    AudioManager manager;
    EXPECT_EQ(manager.getPhoneState(), QStringLiteral("CALL_STATE_IDLE"));
    const auto outputs = platform::ane::host::HostAudioManager::currentOutputs();
    // The manager's answer must match the host's list of outputs: true as soon as one of them is
    // external, false for an empty list.
    EXPECT_EQ(manager.hasExtenalDevice(),
              std::any_of(outputs.begin(), outputs.end(), platform::ane::host::HostAudioManager::isExternal));
    const QString wav = QDir(platform::Storage::privateDir()).filePath(QStringLiteral("ring.wav"));
    ASSERT_TRUE(support::writeToneWav(wav));
    manager.requestAudioFocus();
    // Playing succeeds exactly when the machine has an output. On one without any, a valid sound
    // file is still refused with false.
    EXPECT_EQ(manager.playAudio(wav, 0, true, true, 7), !QMediaDevices::audioOutputs().isEmpty());
    manager.stopAudio();
    // These last calls return nothing to compare; they check that the host side accepts them and
    // the test runs to its end.
    manager.onProximityStart();
    manager.onProximityStop();
    manager.onCallVibrateStart(1000);
    manager.releaseAudioFocus();
}
