// The softphone's answer to an incoming call: the time from the gateway's ringing callback to
// the ring tone sounding on the output (as the tone player reports it, and as heard on the null
// sink's monitor) and to the incoming-call notification reaching the
// desktop's notification server. The whole facade runs (call handler, audio handler, call-display
// handler, notification) on a private PulseAudio with a null sink and a private D-Bus with a
// small notification server, so nothing of the machine's own sound or desktop is touched.
#include "BenchLoop.h"
#include "support/PrivatePulse.h"
#include "support/FakeNotificationServer.h"
#include "support/RecordingShell.h"

#include "Preferences.h"
#include "SIPCallHandler.h"
#include "Softphone.h"
#include "WCF.h"
#include "mediaGateway/CallState.h"
#include "platform/ane/ExtensionRegistry.h"
#include "platform/ane/host/HostAudioManager.h"
#include "platform/ane/kit/DesktopNotifications.h"
#include "platform/ane/kit/HostLocalNotifications.h"
#include "platform/runtime/Storage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <benchmark/benchmark.h>
#include <functional>

namespace {

using bench::median;
using bench::pumpUntil;

void BM_IncomingCallToRingAndNotification(benchmark::State& state) {
    support::PrivatePulse pulse;
    QString why;
    if (!pulse.start(&why)) {
        state.SkipWithError(why.toUtf8().constData());
        return;
    }
    // Qt picks its sound server at the first audio use of the process, which is this one.
    qputenv("PULSE_SERVER", pulse.server().toUtf8());
    support::PrivateSessionBus bus;
    support::FakeNotificationServer server;
    if (!bus.start(&why) || !server.serve(bus.connect(QStringLiteral("bench-notification-server")))) {
        state.SkipWithError("no private D-Bus");
        return;
    }
    platform::ane::kit::DesktopNotifications::setDefaultBusAddress(bus.address());
    platform::ane::host::HostAudioManager* side = nullptr;
    platform::ane::ExtensionRegistry::registerNativeSide(platform::ane::host::HostAudioManager::ExtensionId, [&side](const QString&) {
        auto made = std::make_unique<platform::ane::host::HostAudioManager>();
        side = made.get();
        return made;
    });
    platform::ane::ExtensionRegistry::registerNativeSide(
        platform::ane::kit::HostLocalNotifications::ExtensionId,
        [](const QString&) { return std::make_unique<platform::ane::kit::HostLocalNotifications>(); });
    QDir().mkpath(platform::Storage::privateDir() + QStringLiteral("/audio"));
    for (const QString& name : QDir(QStringLiteral(":/assets/Sounds")).entryList({QStringLiteral("*.mp3")}))
        QFile::copy(QStringLiteral(":/assets/Sounds/") + name, platform::Storage::privateDir() + QStringLiteral("/audio/") + name);

    {
        support::RecordingShell shell;
        Preferences::GetCurrentPreferences(QStringLiteral("bench")).IsSoftphoneEnabled = true;
        Softphone& softphone = Softphone::Instance();
        WCF::Instance().dispatchEvent(platform::Event(QString::fromLatin1(WCF::SESSION_CREATED)));
        softphone.initialise(true);
        auto* sip = dynamic_cast<SIPCallHandler*>(softphone.SIPHandler());
        if (!sip || !side) {
            state.SkipWithError("the softphone did not start");
            return;
        }
        std::vector<double> toneMs, heardMs, notifiedMs;
        // The null sink's monitor, read as it streams: the tone is audible when a 10 ms block
        // of it is louder than a whisper (the recorder's own 10 ms latency included).
        QProcess monitor;
        monitor.start(QStringLiteral("parec"), {QStringLiteral("-d"), QStringLiteral("speaker.monitor"), QStringLiteral("--format=s16le"),
                                                QStringLiteral("--rate=16000"), QStringLiteral("--channels=1"), QStringLiteral("--raw"),
                                                QStringLiteral("--latency-msec=10")});
        monitor.waitForStarted(5000);
        pumpUntil([&] { return monitor.bytesAvailable() > 3200; }, 5000);
        QByteArray monitored;
        auto loudBlockArrived = [&] {
            monitored += monitor.readAll();
            bool loud = false;
            qsizetype at = 0;
            for (; at + 320 <= monitored.size(); at += 320) {
                const auto* block = reinterpret_cast<const qint16*>(monitored.constData() + at);
                double sum = 0;
                for (int i = 0; i < 160; ++i) sum += double(block[i]) * block[i];
                if (std::sqrt(sum / 160) > 300) loud = true;
            }
            monitored.remove(0, at);
            return loud;
        };
        int n = 0;
        for (auto _ : state) {
            const QString callId = QStringLiteral("bench-%1").arg(++n);
            const int posted = server.notifyCalls;
            loudBlockArrived();  // what was played before the call is not counted
            monitored.clear();
            QElapsedTimer t;
            t.start();
            sip->OnCallRequest(callId, QStringLiteral("201"));
            sip->OnCallStateChanged(callId, CallState::RINGING, QString());
            bool tone = false, heard = false, notified = false;
            pumpUntil([&] {
                if (!tone && side->toneSounding()) {
                    tone = true;
                    toneMs.push_back(t.nsecsElapsed() / 1e6);
                }
                if (!heard && loudBlockArrived()) {
                    heard = true;
                    heardMs.push_back(t.nsecsElapsed() / 1e6);
                }
                if (!notified && server.notifyCalls > posted) {
                    notified = true;
                    notifiedMs.push_back(t.nsecsElapsed() / 1e6);
                }
                return tone && heard && notified;
            }, 10000);
            state.PauseTiming();
            sip->OnCallStateChanged(callId, CallState::CANCELLED, QString());
            pumpUntil([&] { return !side->tonePlaying() && server.shown.isEmpty(); }, 5000);
            pumpUntil([] { return false; }, 300);  // the sink drains before the next call
            state.ResumeTiming();
        }
        state.counters["tone_ms_median"] = median(toneMs);
        state.counters["tone_ms_max"] = toneMs.empty() ? -1 : *std::max_element(toneMs.begin(), toneMs.end());
        state.counters["heard_on_monitor_ms_median"] = median(heardMs);
        state.counters["heard_on_monitor_ms_max"] = heardMs.empty() ? -1 : *std::max_element(heardMs.begin(), heardMs.end());
        state.counters["notification_ms_median"] = median(notifiedMs);
        state.counters["calls_rung"] = static_cast<double>(toneMs.size());
        monitor.kill();
        monitor.waitForFinished(2000);
        Softphone::resetInstance();
    }
    platform::ane::ExtensionRegistry::unregisterNativeSide(platform::ane::kit::HostLocalNotifications::ExtensionId);
    platform::ane::ExtensionRegistry::unregisterNativeSide(platform::ane::host::HostAudioManager::ExtensionId);
    platform::ane::kit::DesktopNotifications::setDefaultBusAddress(QString());
}
BENCHMARK(BM_IncomingCallToRingAndNotification)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
