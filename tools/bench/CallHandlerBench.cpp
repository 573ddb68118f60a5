// The softphone's call handler: how long a gateway callback takes to reach the call list (a new
// incoming call, a state report of a call in progress), and a 1,000-call sequence through the
// state machine, with the heap in use before and after it (it must come back to where it was).
// The neighbours are the tests' recording doubles, cleared as the calls go, so what is measured
// is the handler with its call records, its events and its log lines.
#include "Preferences.h"
#include "SIPCallHandler.h"
#include "User.h"
#include "WCF.h"
#include "mediaGateway/CallState.h"
#include "support/RecordingAudio.h"
#include "support/RecordingConnectionManager.h"
#include "support/RecordingDisplayHandler.h"
#include "support/RecordingShell.h"
#include "support/RecordingSoftphone.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <memory>

namespace {

struct Rig {
    support::RecordingShell shell;
    support::RecordingSoftphone softphone;
    support::RecordingAudio audio;
    support::RecordingDisplayHandler display;
    support::RecordingConnectionManager gateway;
    std::unique_ptr<SIPCallHandler> handler;

    Rig() {
        Preferences& prefs = Preferences::GetCurrentPreferences(QStringLiteral("bench"));
        prefs.IsSoftphoneEnabled = true;
        prefs.SoftphoneEndpoint = QStringLiteral("4455");
        WCF::Instance().initialise(QStringLiteral("pbx.example"));
        WCF::Instance().setSessionID(QStringLiteral("bench-session"));
        handler = std::make_unique<SIPCallHandler>(softphone, audio, gateway);
        softphone.handler = handler.get();
        softphone.audio = &audio;
        softphone.display = &display;
        handler->initialise(&prefs);
        gateway.succeed();
        clear();
    }
    ~Rig() {
        handler.reset();
        WCF::resetInstance();
    }
    void clear() {
        gateway.commands = {};
        gateway.dropped = {};
        softphone.statusTexts = {};
        softphone.alerted = {};
        softphone.notified = {};
        softphone.proximity = {};
        audio.log = {};
        display.connecting = {};
        display.connected = {};
        shell.alerts = {};
    }
    void oneCall(int n) {
        const QString id = QStringLiteral("c%1").arg(n);
        if (n % 2) {
            handler->OnCallRequest(id, QStringLiteral("01632960123"));
        } else {
            handler->call(QStringLiteral("2050"));
            handler->OnCallStateChanged(id, CallState::SETUP, QString());
        }
        handler->OnCallStateChanged(id, CallState::RINGING, QString());
        handler->OnCallStateChanged(id, CallState::ANSWERED, QString());
        handler->OnCallStateChanged(id, CallState::IN_CALL, QString());
        handler->OnInCall(QStringLiteral("mic-") + id, QStringLiteral("spk-") + id);
        handler->OnCallStateChanged(id, CallState::LOCAL_HELD, QString());
        handler->OnCallStateChanged(id, CallState::IN_CALL, QString());
        handler->OnCallStateChanged(id, CallState::COMPLETED, QStringLiteral("Hung up"));
    }
};

size_t heapInUse() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks;
}

// An incoming call offered by the gateway, until it is on the call list and current.
void BM_CallRequestToCallList(benchmark::State& state) {
    Rig rig;
    int n = 0;
    for (auto _ : state) {
        const QString id = QStringLiteral("c%1").arg(n++);
        rig.handler->OnCallRequest(id, QStringLiteral("01632960123"));
        benchmark::DoNotOptimize(rig.handler->CurrentCall());
        state.PauseTiming();
        rig.handler->OnCallStateChanged(id, CallState::COMPLETED, QString());
        rig.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CallRequestToCallList);

// A state report for a call in progress, until the call holds the new state and its event is out.
void BM_StateReportToCallList(benchmark::State& state) {
    Rig rig;
    rig.handler->OnCallRequest(QStringLiteral("c1"), QStringLiteral("01632960123"));
    bool held = false;
    for (auto _ : state) {
        rig.handler->OnCallStateChanged(QStringLiteral("c1"), held ? CallState::IN_CALL : CallState::LOCAL_HELD, QString());
        held = !held;
        benchmark::DoNotOptimize(rig.handler->CurrentCall()->State());
    }
}
BENCHMARK(BM_StateReportToCallList);

// 1,000 calls, half incoming and half outgoing, each rung, answered, held, retrieved and ended.
void BM_ThousandCallSequence(benchmark::State& state) {
    Rig rig;
    for (int n = 0; n < 50; ++n) rig.oneCall(n);  // warm: texts loaded, log open
    rig.clear();
    double growth = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        for (int n = 0; n < 1000; ++n) {
            rig.oneCall(n);
            if (n % 100 == 99) rig.clear();
        }
        state.PauseTiming();
        rig.clear();
        growth = double(heapInUse()) - double(before);
        if (rig.handler->HasCall()) state.SkipWithError("calls left on the list");
        state.ResumeTiming();
    }
    state.counters["heap_growth_bytes"] = growth;
    state.counters["calls_left"] = rig.handler->CallCount();
}
BENCHMARK(BM_ThousandCallSequence)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
