/*
 * Tests the desktop native side for audio: how it tells external outputs from built-in ones, how a
 * change in the output list becomes headset reports, which requests it merely records, and how it
 * starts, refuses and stops tones. Some tests call it through an ExtensionContext, others build a
 * HostAudioManager directly and read its state after each call. The machine may or may not have a
 * sound output, so expectations are either computed from the current device list or split on
 * whether it is empty.
 */
#include "platform/ane/ExtensionContext.h"
#include "platform/ane/ExtensionRegistry.h"
#include "platform/ane/FakeNativeSide.h"
#include "platform/ane/StatusEvent.h"
#include "platform/ane/WavFile.h"
#include "platform/ane/host/HostAudioManager.h"
#include "platform/ane/host/HostExtensions.h"
#include "platform/ane/host/TonePlayer.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Storage.h"

#include <QDir>
#include <QAudioDevice>
#include <QMediaDevices>
#include <gtest/gtest.h>

using platform::Clock;
using platform::ane::ExtensionContext;
using platform::ane::ExtensionRegistry;
using platform::ane::host::HostAudioManager;

namespace {

class HostAudioManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registers more than the audio id, which is why TearDown removes two.
        platform::ane::registerHostExtensions();
        context = ExtensionContext::createExtensionContext(HostAudioManager::ExtensionId);
        ASSERT_NE(context, nullptr);
    }
    void TearDown() override {
        // Disposes the context's native side even though the fixture still holds the context. The
        // settle() at the end then runs what is still queued, so that nothing is left over for the
        // next test.
        ExtensionRegistry::unregisterNativeSide(HostAudioManager::ExtensionId);
        ExtensionRegistry::unregisterNativeSide(QStringLiteral("net.veltro.utility"));
        Clock::settle();
    }
    QVariant call(const QString& name, const QVariantList& args = {}) { return context->call(name, args); }

    std::shared_ptr<ExtensionContext> context;
};

HostAudioManager::Output out(const char* id, const char* description) {
    return {QByteArray(id), QString::fromUtf8(description)};
}

} // namespace

TEST_F(HostAudioManagerTest, PhoneIsAlwaysIdleAndExternalOutputsFollowTheDevices) {
    EXPECT_EQ(call(QStringLiteral("getPhoneState")), QVariant(QStringLiteral("CALL_STATE_IDLE")));
    const QList<HostAudioManager::Output> outputs = HostAudioManager::currentOutputs();
    EXPECT_EQ(outputs.size(), QMediaDevices::audioOutputs().size());
    // The expected answer is worked out from the same device list, so the test holds with or
    // without a headset plugged in.
    const bool anyExternal = std::any_of(outputs.begin(), outputs.end(), HostAudioManager::isExternal);
    EXPECT_EQ(call(QStringLiteral("hasExtenalDevice")), QVariant(anyExternal));
    call(QStringLiteral("TelephonyStateFunction"));
    call(QStringLiteral("outputDeviceSelection"));  // lists the outputs; nothing to choose on a desktop
    EXPECT_EQ(call(QStringLiteral("getPhoneState")), QVariant(QStringLiteral("CALL_STATE_IDLE")));
}

TEST(HostAudioManagerOutputs, ExternalOutputsAndTheirReports) {
    struct Case {
        HostAudioManager::Output output;
        bool external;
    };
    // The first two rows share one id and differ only in the description, so "Headphones" there is
    // enough to make an output external. The bluez and usb rows are external without that word,
    // and the last row has none of these marks and is not.
    const Case cases[] = {
        {out("alsa_output.pci-0000_00_1f.3.analog-stereo", "Built-in Audio Analog Stereo"), false},
        {out("alsa_output.pci-0000_00_1f.3.analog-stereo", "Built-in Audio Headphones"), true},
        {out("bluez_sink.00_11_22_33_44_55.a2dp_sink", "WH-1000"), true},
        {out("alsa_output.usb-Jabra_Link_380-00.analog-stereo", "Jabra Link 380"), true},
        {out("null", "Dummy Output"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(HostAudioManager::isExternal(c.output), c.external) << c.output.description.toStdString();

    const auto speaker = out("alsa_output.analog", "Speakers");
    const auto headset = out("bluez_sink.1", "Headset");
    const auto usb = out("alsa_output.usb-1", "USB Audio");
    // The first list holds the outputs before a change, the second those after it. The speaker is
    // in both and the headset is missing from the second, which gives one disconnect report.
    EXPECT_EQ(HostAudioManager::statusesFor({speaker, headset}, {speaker}),
              QStringList{HostAudioManager::HeadsetDisconnected});
    EXPECT_EQ(HostAudioManager::statusesFor({speaker}, {speaker, usb}), QStringList{HostAudioManager::HeadsetConnected});
    // Swapping one external output for another gives both reports, the disconnect first. Comparing
    // only the number of external outputs, 1 before and 1 after, would miss the change.
    EXPECT_EQ(HostAudioManager::statusesFor({headset}, {usb}),
              (QStringList{HostAudioManager::HeadsetDisconnected, HostAudioManager::HeadsetConnected}));
    EXPECT_TRUE(HostAudioManager::statusesFor({speaker}, {}).isEmpty());  // losing the speakers is no headset report
}

TEST_F(HostAudioManagerTest, FocusCallAudioProximityAndVibrationAreRecorded) {
    // Driven directly, so that what it recorded can be read back.
    std::unique_ptr<HostAudioManager> direct = std::make_unique<HostAudioManager>();
    auto run = [&](const QString& name, const QVariantList& args = {}) { return direct->call(name, args); };

    run(QStringLiteral("requestAudioFocus"));
    run(QStringLiteral("connectToDevice"));
    // Without an argument this starts proximity detection; the same name with the argument 1 stops
    // it further down.
    run(QStringLiteral("onProximityStart"));
    run(QStringLiteral("disableOptimizations"));
    run(QStringLiteral("onCallVibrateStart"), {1000});
    EXPECT_TRUE(direct->hasAudioFocus());
    EXPECT_TRUE(direct->callAudioConnected());
    EXPECT_TRUE(direct->proximityActive());
    EXPECT_TRUE(direct->optimizationsDisabled());
    // The argument of the vibrate call is kept as given, one list entry per call.
    EXPECT_EQ(direct->vibrations(), QList<int>{1000});

    run(QStringLiteral("onProximityStart"), {1});  // how the bridge stops proximity detection
    run(QStringLiteral("releaseAudioFocus"));
    run(QStringLiteral("disconnectFromDevice"));
    EXPECT_FALSE(direct->proximityActive());
    EXPECT_FALSE(direct->hasAudioFocus());
    EXPECT_FALSE(direct->callAudioConnected());
}

TEST_F(HostAudioManagerTest, ToneStartsAndStopsOrFailsGracefullyWithoutAnOutput) {
    HostAudioManager side;
    const QString wav = QDir(platform::Storage::privateDir()).filePath(QStringLiteral("ring.wav"));
    ASSERT_TRUE(support::writeToneWav(wav));
    // Makes sure the written file is recognised as WAV, so that a refusal further down cannot be
    // blamed on the format.
    ASSERT_TRUE(platform::ane::host::TonePlayer::isWav(wav));
    support::RecordingTarget logs;

    const QVariant started = side.call(QStringLiteral("playAudio"), {wav, 0.0, true, true, 7});
    // toBool() would also turn an invalid QVariant into false, so the type is checked first to
    // tell a refusal from no answer at all.
    ASSERT_TRUE(started.typeId() == QMetaType::Bool);
    if (QMediaDevices::audioOutputs().isEmpty()) {
        // No sound card here: refused at once, said why, nothing left playing.
        EXPECT_FALSE(started.toBool());
        EXPECT_FALSE(side.tonePlaying());
        EXPECT_EQ(side.toneError(), QStringLiteral("no audio output device"));
        const QStringList lines = logs.messages(QStringLiteral("ane"));
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.last().contains(QStringLiteral("not played: no audio output device")));
    } else {
        EXPECT_TRUE(started.toBool());
        EXPECT_TRUE(side.tonePlaying());
    }
    // Runs after both branches, so stopping must also be accepted when no tone was ever started.
    side.call(QStringLiteral("stopAudio"), {});
    EXPECT_FALSE(side.tonePlaying());

    // A missing file is refused whatever the outputs.
    EXPECT_EQ(side.call(QStringLiteral("playAudio"), {QString(wav + QStringLiteral(".gone")), 0.0, true, false, 2}), QVariant(false));
    EXPECT_FALSE(side.tonePlaying());
}

TEST_F(HostAudioManagerTest, IOSStyleSoundPathsResolveToTheInstalledAssets) {
    HostAudioManager side;
    // The paths passed to playAudio below begin with a slash but are not looked up from the file
    // system root: "/assets/Sounds/ring.wav" has to lead to assets/Sounds/ring.wav under
    // installDir(). mkpath also succeeds when the folder is already there.
    const QString dir = QDir(platform::Storage::installDir()).filePath(QStringLiteral("assets/Sounds"));
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(support::writeToneWav(dir + QStringLiteral("/ring.wav")));
    // The result is ignored because a machine without an output refuses even a file that was
    // found; only the error text tells the two cases apart.
    side.call(QStringLiteral("playAudio"), {QStringLiteral("/assets/Sounds/ring.wav"), 0.0, true, false, 3});
    // Found: whatever happens next is about the output, not the file.
    EXPECT_FALSE(side.toneError().startsWith(QStringLiteral("no sound file")));
    side.call(QStringLiteral("stopAudio"), {});
    // The same folder with a name that was never written must give the file error, which proves
    // that the check above is able to fail.
    side.call(QStringLiteral("playAudio"), {QStringLiteral("/assets/Sounds/none.wav"), 0.0, true, false, 3});
    EXPECT_TRUE(side.toneError().startsWith(QStringLiteral("no sound file")));
}
