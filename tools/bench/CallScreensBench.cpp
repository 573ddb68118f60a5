// The call screens' two hot paths, with the real application, softphone facade and call handler:
// - a key press on the dial pad during a call to its tone leaving for the gateway: handed to the
//   gateway connection (arg 0, the connection recorded) and received by the simulator's media
//   gateway over loopback RTMP (arg 1);
// - a call event to the call screen repainted: from the handler hearing the gateway's report
//   (arg 0) or from the simulator's gateway sending it over loopback RTMP (arg 1), to the end of
//   the event-loop turn in which the call screen (or a part of it) was painted.
// The audio is the tests' recording double: neither path waits on sound.
#include "BenchLoop.h"
#include "platform/ane/FakeNativeSide.h"
#include "support/FakeGateway.h"
#include "support/RecordingAudio.h"
#include "support/RecordingConnectionManager.h"

#include "LocalNotifications.h"
#include "Main.h"
#include "Preferences.h"
#include "SIPCallHandler.h"
#include "Softphone.h"
#include "User.h"
#include "WCF.h"
#include "audioManager/AudioManager.h"
#include "dto/ContactNumber.h"
#include "enums/DestinationTypes.h"
#include "enums/DiallingModes.h"
#include "enums/UserDeviceTypes.h"
#include "mediaGateway/CallState.h"
#include "mediaGateway/ConnectionManager.h"
#include "platform/ane/ExtensionRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/TabbedViewNavigator.h"
#include "platform/ui/ViewNavigator.h"
#include "views/DialpadView.h"
#include "views/NotificationViewNavigator.h"
#include "views/SoftphoneCallView.h"
#include "support/DeskPhoneUser.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <vector>

namespace {

using bench::median;
using bench::pumpUntil;

// The application on the offscreen platform with a signed-in softphone user in a call with 2001.
class Rig {
public:
    explicit Rig(bool overRtmp) {
        _native = support::FakeNativeSide::install(AudioManager::ExtensionId);
        _native->replies.insert(QStringLiteral("getPhoneState"), QStringLiteral("CALL_STATE_IDLE"));
        if (overRtmp) {
            _sim = std::make_unique<support::FakeGateway>();
            _sim->answerDelayMs = 0;
        }
        WCF::resetInstance();
        WCF::Instance().initialise(QStringLiteral("127.0.0.1"));
        WCF::Instance().setSessionID(QStringLiteral("bench-screens"));
        Preferences& p = Preferences::GetCurrentPreferences(QStringLiteral("bench"));
        p.IsSoftphoneEnabled = true;
        p.SoftphoneEndpoint = QStringLiteral("4455");
        p.DiallingMode = DiallingModes::SoftPhone;
        if (_sim) p.SipPort = _sim->sipPort();
        support::installDeskPhoneUser(true);
        if (overRtmp) _connection = std::make_unique<ConnectionManager>();
        Softphone::Parts parts = Softphone::makeParts();
        parts.audio = [](Softphone&) { return std::make_unique<support::RecordingAudio>(); };
        parts.callHandler = [this](Softphone& facade, IAudio& a) {
            IConnectionManager& gateway = _connection ? static_cast<IConnectionManager&>(*_connection) : _recording;
            auto h = std::make_unique<SIPCallHandler>(facade, a, gateway);
            handler = h.get();
            return h;
        };
        parts.notifications = [](Softphone&) { return std::unique_ptr<LocalNotifications>(); };
        Softphone::setParts(parts);
        platform::ViewNavigator::setTransitionsEnabled(false);
        main = std::make_unique<Main>();
        main->show();
        QApplication::setActiveWindow(main->window());
        Softphone::Instance().initialise(true);
        if (overRtmp) {
            ok = pumpUntil([&] { return handler && handler->isConnected() && handler->isReady(); }, 10000);
            if (!ok) return;
            handler->call(QStringLiteral("2001"));
            ok = pumpUntil([&] { return callInState(CallState::IN_CALL); }, 10000);
        } else {
            _recording.succeed();
            handler->OnSetReadyStatus(true, QStringLiteral("4455"));
            handler->OnCallRequest(callId, QStringLiteral("01632960123"));
            handler->OnCallStateChanged(callId, CallState::RINGING, QString());
            handler->answer(callId);
            handler->OnCallStateChanged(callId, CallState::IN_CALL, QString());
            ok = callInState(CallState::IN_CALL);
        }
        if (ok) {
            if (overRtmp) callId = handler->CurrentCallId();
            main->showCallTab();
            ok = pumpUntil([&] { return callScreen() != nullptr; }, 5000);
        }
    }
    ~Rig() {
        main.reset();
        Softphone::resetInstance();
        _connection.reset();
        platform::ViewNavigator::setTransitionsEnabled(true);
        User::setCurrentUser(nullptr);
        WCF::resetInstance();
        platform::ane::ExtensionRegistry::unregisterNativeSide(AudioManager::ExtensionId);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    bool callInState(int state) const {
        if (!handler) return false;
        const SipCallPtr c = handler->findCall(handler->CurrentCallId());
        return c && c->State() == state;
    }
    SoftphoneCallView* callScreen() const {
        return qobject_cast<SoftphoneCallView*>(main->tabSoftphoneCall()->activeView());
    }
    // The tones sent so far: received by the simulator's gateway, or handed to the recorded one.
    int tonesSent() const {
        int n = 0;
        if (_sim) {
            for (const auto& c : _sim->commands()) n += c.name == QLatin1String("SendDigits");
        } else {
            for (const auto& c : _recording.commands) n += c.method == QLatin1String("SendDigits");
        }
        return n;
    }
    void clearRecorded() {
        if (!_sim) _recording.commands.clear();
    }
    // The gateway reports the call's state.
    void report(int state) {
        if (_sim) _sim->sendCallback(QStringLiteral("OnCallStateChanged"), {callId, state});
        else handler->OnCallStateChanged(callId, state, QString());
    }

    std::unique_ptr<Main> main;
    SIPCallHandler* handler = nullptr;
    QString callId = QStringLiteral("b1");
    bool ok = false;

private:
    std::shared_ptr<support::FakeNativeSide::Record> _native;
    std::unique_ptr<support::FakeGateway> _sim;
    support::RecordingConnectionManager _recording;
    std::unique_ptr<ConnectionManager> _connection;
};

// Sees a paint of one widget or of any widget inside it, once `after` holds: a paint that shows
// what came after the event, not one that was already on its way (the call clock ticks too).
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* root, std::function<bool()> after) : _root(root), _after(std::move(after)) {
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if ((w == _root || _root->isAncestorOf(w)) && _after()) painted = true;
        }
        return false;
    }

private:
    QWidget* _root;
    std::function<bool()> _after;
};

void BM_DialpadKeyToToneSent(benchmark::State& state) {
    Rig rig(state.range(0) != 0);
    if (!rig.ok) {
        state.SkipWithError("the call did not come up");
        return;
    }
    rig.callScreen()->openDialpad();
    DialpadView* pad = nullptr;
    pumpUntil([&] { return (pad = qobject_cast<DialpadView*>(rig.main->tabSoftphoneCall()->activeView())) != nullptr; }, 5000);
    if (!pad) {
        state.SkipWithError("no dial pad");
        return;
    }
    platform::Button* key = pad->keypad().at(4);  // "5"
    std::vector<double> us;
    for (auto _ : state) {
        const int before = rig.tonesSent();
        QElapsedTimer t;
        t.start();
        QTest::mouseClick(key, Qt::LeftButton, Qt::NoModifier, key->rect().center());
        if (!pumpUntil([&] { return rig.tonesSent() > before; }, 5000)) {
            state.SkipWithError("a tone was lost");
            break;
        }
        us.push_back(t.nsecsElapsed() / 1e3);
        state.PauseTiming();
        rig.clearRecorded();
        state.ResumeTiming();
    }
    state.counters["tone_us_median"] = median(us);
    state.counters["tone_us_max"] = us.empty() ? -1 : *std::max_element(us.begin(), us.end());
}
BENCHMARK(BM_DialpadKeyToToneSent)->Arg(0)->Arg(1)->Iterations(400)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CallEventToCallScreenRepainted(benchmark::State& state) {
    Rig rig(state.range(0) != 0);
    if (!rig.ok) {
        state.SkipWithError("the call did not come up");
        return;
    }
    SoftphoneCallView* screen = rig.callScreen();
    pumpUntil([] { return false; }, 50);  // the first paints of the screen are over
    std::vector<double> us;
    bool held = false;
    for (auto _ : state) {
        held = !held;
        const int next = held ? CallState::LOCAL_HELD : CallState::IN_CALL;
        PaintWatch watch(screen, [&] { return rig.callInState(next); });
        QElapsedTimer t;
        t.start();
        rig.report(next);
        if (!pumpUntil([&] { return watch.painted; }, 5000)) {
            state.SkipWithError("the call screen was not repainted");
            break;
        }
        us.push_back(t.nsecsElapsed() / 1e3);
    }
    state.counters["repaint_us_median"] = median(us);
    state.counters["repaint_us_max"] = us.empty() ? -1 : *std::max_element(us.begin(), us.end());
}
BENCHMARK(BM_CallEventToCallScreenRepainted)->Arg(0)->Arg(1)->Iterations(400)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
