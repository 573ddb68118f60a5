/*
 * Runs the real softphone facade with its audio, call handler and notifications replaced by
 * recording doubles, so a test can drive it and then read what it asked for. SetUp registers
 * factories for these parts; when the facade runs one, it receives ownership of the double and
 * Made keeps a raw pointer to it. Those pointers are null until then and dangle once TearDown has
 * reset the facade. The display handler is still built by its usual factory and is merely counted.
 */
#pragma once

#include "AppShell.h"
#include "Audio.h"
#include "ICallDisplayHandler.h"
#include "LocalNotifications.h"
#include "Preferences.h"
#include "support/RecordingAudio.h"
#include "support/RecordingShell.h"
#include "Softphone.h"
#include "support/StubSipHandler.h"
#include "audioManager/AudioManager.h"
#include "events/SipCallEvent.h"
#include "platform/ane/ExtensionRegistry.h"
#include "platform/ane/FakeNativeSide.h"
#include "platform/ane/kit/LocalNotificationService.h"
#include "platform/runtime/Clock.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// The facade's neighbours, recorded: a call handler that keeps a call list and writes each
// command as a line ("hold 7", "restore", ...), and a shell whose audio-manager bridge talks to
// a recording native side.
namespace softphone_test {

// Queries are answered from the public fields, and commands are logged without being carried out:
// hold adds "hold 7" but leaves the call's state alone. A test that needs a new state has to set
// it on the call itself.
class RecordingCallHandler : public support::StubSipHandler {
public:
    QStringList log;
    // Kept apart from the inherited call list: emptying that list leaves the current call and its
    // ID as they were.
    QString currentCallId;
    SipCallPtr currentCall;
    QString extension = QStringLiteral("2001");
    bool inProgress = false;
    bool multiple = false;
    int transfer = 0;
    bool running = false;
    // The marker lets a test tell an ID that was cleared to an empty string from one that was
    // never set.
    QString audioCallId = QStringLiteral("unset");

    // Also makes the new call the current one, displacing the previous. Whatever the name says,
    // the state is the one passed in, so tests use it for connected and held calls too.
    SipCallPtr addRinging(const QString& id, int direction, int state) {
        auto c = std::make_shared<SipCall>();
        c->setCallID(id);
        c->setDirection(direction);
        c->setState(state);
        calls.append(c);
        currentCallId = id;
        currentCall = c;
        return c;
    }

    QString CurrentCallId() const override { return currentCallId; }
    SipCallPtr CurrentCall() const override { return currentCall; }
    bool HasMultipleCalls() const override { return multiple; }
    int TransferState() const override { return transfer; }
    void setCurrentAudioCallId(const QString& id) override { audioCallId = id; }
    QString getSipExtension() const override { return extension; }
    bool callInProgress() const override { return inProgress; }
    bool softphoneRunning() const override { return running; }
    // The flag is ignored. If two calls share an ID the earlier one is found, and an unknown ID
    // gives null.
    SipCallPtr findCall(const QString& id, bool) override {
        for (const SipCallPtr& c : calls)
            if (c->CallID() == id) return c;
        return nullptr;
    }
    // Logs whether preferences were passed, not what they hold, for example "initialise prefs
    // forced".
    void initialise(Preferences* prefs, bool force) override {
        log << QStringLiteral("initialise %1 %2").arg(prefs ? QStringLiteral("prefs") : QStringLiteral("none"),
                                                     force ? QStringLiteral("forced") : QStringLiteral("unforced"));
    }
    void restore() override { log << QStringLiteral("restore"); }
    void reset() override { log << QStringLiteral("reset"); }
    void connect(bool force) override { log << (force ? QStringLiteral("connect forced") : QStringLiteral("connect")); }
    // Adds no call to the list and returns null, so dialling leaves the double without a new call.
    // The second number is logged only when given: "call 01234 55" or just "call 01234".
    SipCallPtr call(const QString& number, const QString& dialOnAnswer, ContactSummary*) override {
        log << QStringLiteral("call ") + number + (dialOnAnswer.isEmpty() ? QString() : QLatin1Char(' ') + dialOnAnswer);
        return nullptr;
    }
    void endCall(const QString& id) override { log << QStringLiteral("endCall ") + id; }
    void answer(const QString& id) override { log << QStringLiteral("answer ") + id; }
    void reject(const QString& id) override { log << QStringLiteral("reject ") + id; }
    void hold(const QString& id) override { log << QStringLiteral("hold ") + id; }
    void retrieve(const QString& id) override { log << QStringLiteral("retrieve ") + id; }
    void startAnnouncedTransfer(const QString& id) override { log << QStringLiteral("startAnnouncedTransfer ") + id; }
};

// The audio handler with the dial-plan culture a test gives.
class CultureAudio : public Audio {
public:
    using Audio::Audio;
    // Read at each query, so a test can change it after the object is built.
    QString culture = QStringLiteral("en-US");

protected:
    QString dialPlanCulture() const override { return culture; }
};

class BridgeShell : public support::RecordingShell {
public:
    // Made on first use, which leaves time to register a native side before the manager exists.
    // After bridge is reset, the next use makes a new manager.
    AudioManager& NativeAudioManager() override {
        if (!bridge) bridge = std::make_unique<AudioManager>();
        return *bridge;
    }
    std::unique_ptr<AudioManager> bridge;
};

// Records what the facade asks of the notification object.
class RecordingNotifications : public LocalNotifications {
public:
    using LocalNotifications::LocalNotifications;
    void initialise() override { log << QStringLiteral("initialise"); }
    // A null call is logged as "send " with no ID instead of being dereferenced.
    void sendNotification(const SipCallPtr& call) override { log << QStringLiteral("send ") + (call ? call->CallID() : QString()); }
    void cancelNotification() override { log << QStringLiteral("cancel"); }
    QStringList log;
};

// A null pointer here shows that the facade has not asked for that part yet, and some tests check
// exactly that.
struct Made {
    support::RecordingAudio* audio = nullptr;
    RecordingCallHandler* sip = nullptr;
    int displayHandlers = 0;
    RecordingNotifications* notifications = nullptr;
};

class SoftphoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        native = support::FakeNativeSide::install(AudioManager::ExtensionId);
        // An idle phone is the default; a test that wants a cellular call overwrites this reply.
        native->replies.insert(QStringLiteral("getPhoneState"), QStringLiteral("CALL_STATE_IDLE"));
        Softphone::Parts parts = Softphone::makeParts();
        parts.audio = [this](Softphone&) {
            auto a = std::make_unique<support::RecordingAudio>();
            made.audio = a.get();
            return a;
        };
        parts.callHandler = [this](Softphone&, IAudio&) {
            auto s = std::make_unique<RecordingCallHandler>();
            made.sip = s.get();
            return s;
        };
        // The original factory is copied out before its slot is overwritten, so the counting
        // lambda calls it and not itself.
        auto displayFactory = parts.displayHandler;
        parts.displayHandler = [this, displayFactory](Softphone& f, ISIPCallHandler* s, IAudio* a) {
            ++made.displayHandlers;
            return displayFactory(f, s, a);
        };
        parts.notifications = [this](Softphone& f) -> std::unique_ptr<LocalNotifications> {
            auto n = std::make_unique<RecordingNotifications>(f, &service);
            made.notifications = n.get();
            return n;
        };
        Softphone::setParts(parts);
    }

    void TearDown() override {
        // The facade goes first, while the shell and the notification service still exist; then
        // the bridge, and then the registration of its native side.
        Softphone::resetInstance();
        shell.bridge.reset();
        platform::ane::ExtensionRegistry::unregisterNativeSide(AudioManager::ExtensionId);
        platform::Clock::settle();
    }

    Preferences& prefs() { return Preferences::GetCurrentPreferences(QStringLiteral("test")); }

    // The facade started with the softphone enabled.
    Softphone& started() {
        // Must be set before initialise, which would otherwise take the disabled path and reset
        // the call handler.
        prefs().IsSoftphoneEnabled = true;
        Softphone& s = Softphone::Instance();
        s.initialise(true);
        return s;
    }

    // Gives one string for each matching call, in order, with its arguments joined by spaces. A
    // call without arguments gives an empty string, so the list's size is still the number of
    // calls.
    QStringList nativeCalls(const QString& name) const {
        QStringList out;
        for (const auto& c : native->calls)
            if (c.name == name) {
                QStringList args;
                for (const QVariant& v : c.args) args << v.toString();
                out << args.join(QLatin1Char(' '));
            }
        return out;
    }

    // Only announces a change. The call's own state and the call list stay as they are, so a test
    // updates those first.
    void raiseCallState(Softphone& s, const QString& id, int state) {
        SipCallEvent e(QString::fromLatin1(SipCallEvent::CALL_STATE_CHANGED), id, state);
        s.dispatchEvent(e);
    }

    // Without its native side: the recording notification object never reaches it anyway.
    platform::ane::kit::LocalNotificationService service;
    BridgeShell shell;
    std::shared_ptr<support::FakeNativeSide::Record> native;
    Made made;
};

} // namespace softphone_test
