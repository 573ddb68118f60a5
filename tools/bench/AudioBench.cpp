// The softphone's audio path: one 20 ms Speex frame encoded and decoded, and a whole call's
// pipeline for 60 s at real pace (capture, DSP and encode, send over RTMP on loopback, receive,
// decode, jitter buffer, play-out pull) with its CPU share of one core beside the bare libspeex
// floor of the same minute, and the client's added delays. Device I/O is the one part left out:
// a 20 ms timer pushes the captured samples and pulls the output frames as the devices would.
#include "platform/media/Microphone.h"
#include "platform/media/SpeexCodec.h"
#include "platform/media/SpeexPlayer.h"
#include "platform/rtmp/NetConnection.h"
#include "platform/rtmp/NetStatusEvent.h"
#include "platform/rtmp/NetStream.h"
#include "platform/rtmp/RtmpServerConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

namespace {

using platform::media::SpeexCodec;

std::vector<qint16> voiceLike(int samples, size_t offset = 0) {
    std::vector<qint16> out(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i) {
        const double t = double(offset + i) / 16000.0;
        out[i] = static_cast<qint16>(5000 * std::sin(2 * M_PI * 220 * t) + 2500 * std::sin(2 * M_PI * 1375 * t) +
                                     800 * std::sin(2 * M_PI * 3100 * t));
    }
    return out;
}

double cpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

void BM_SpeexEncode20msFrame(benchmark::State& state) {
    SpeexCodec codec(16000, 6);
    const auto pcm = voiceLike(codec.frameSamples());
    for (auto _ : state) benchmark::DoNotOptimize(codec.encode(pcm.data(), 1));
}
BENCHMARK(BM_SpeexEncode20msFrame);

void BM_SpeexDecode20msFrame(benchmark::State& state) {
    SpeexCodec codec(16000, 6);
    const auto pcm = voiceLike(codec.frameSamples());
    const QByteArray packet = codec.encode(pcm.data(), 1);
    for (auto _ : state) benchmark::DoNotOptimize(codec.decode(packet));
}
BENCHMARK(BM_SpeexDecode20msFrame);

void pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// 60 s of a call at real pace.
void BM_CallAudioPipeline60s(benchmark::State& state) {
    for (auto _ : state) {
        QTcpServer listener;
        listener.listen(QHostAddress::LocalHost, 0);
        platform::rtmp::RtmpServerConnection* server = nullptr;
        QObject::connect(&listener, &QTcpServer::newConnection, [&] {
            server = new platform::rtmp::RtmpServerConnection(listener.nextPendingConnection(), &listener);
        });
        platform::rtmp::NetConnection nc;
        bool up = false;
        nc.addEventListener(QString::fromLatin1(platform::rtmp::NetStatusEvent::NET_STATUS), [&](platform::Event& e) {
            up = static_cast<platform::rtmp::NetStatusEvent&>(e).code() == QLatin1String("NetConnection.Connect.Success");
        });
        nc.connect(QStringLiteral("rtmp://127.0.0.1:%1/SIPGateway").arg(listener.serverPort()));
        for (int i = 0; i < 500 && !up; ++i) pump(10);
        if (!up) {
            state.SkipWithError("no connection");
            return;
        }
        platform::rtmp::NetStream out(&nc), in(&nc);
        in.setBufferTime(0);
        platform::media::Microphone mic(true);
        mic.setFramesPerPacket(1);
        mic.setSilenceLevel(0);
        platform::media::SpeexPlayer player;
        quint32 playId = 0;
        in.play(QStringLiteral("speaker"), -1, -1, false);
        out.attachAudio(&mic);
        out.publish(QStringLiteral("microphone"));
        pump(300);
        playId = in.streamId();
        // The far end sends back what the microphone publishes, on the speaker stream.
        QObject::connect(server, &platform::rtmp::RtmpServerConnection::audioReceived, server,
                         [&](quint32, const QByteArray& payload, quint32 ts) {
                             platform::rtmp::RtmpMessage m;
                             m.chunkStreamId = 6;
                             m.type = platform::rtmp::RtmpMessage::kAudio;
                             m.streamId = playId;
                             m.timestamp = ts;
                             m.payload = payload;
                             server->sendMessage(m);
                         });
        using Clock = std::chrono::steady_clock;
        Clock::time_point captureEnd;
        std::vector<double> toSocket, toOutput;
        QObject::connect(&nc, &platform::rtmp::NetConnection::messageWritten, [&](quint8 type, qint64) {
            if (type == platform::rtmp::RtmpMessage::kAudio)
                toSocket.push_back(std::chrono::duration<double, std::milli>(Clock::now() - captureEnd).count());
        });
        in.setAudioReceiver([&](const QByteArray& payload, quint32 ts) { player.pushPacket(payload, ts); });

        const auto pcm = voiceLike(16000 * 61);
        std::vector<qint16> frame(320);
        size_t fed = 0;
        QElapsedTimer wall;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(20);
        const double cpu0 = cpuSeconds();
        wall.start();
        QObject::connect(&tick, &QTimer::timeout, [&] {
            // Capture catches up with the wall clock, frame by frame.
            while (fed + 320 <= static_cast<size_t>(wall.elapsed()) * 16 && fed + 320 <= pcm.size()) {
                captureEnd = Clock::now();
                mic.pushCapture(pcm.data() + fed, 320);
                fed += 320;
                player.readFrame(frame.data());
                if (player.lastPlayoutDelayMs() > 0) toOutput.push_back(player.lastPlayoutDelayMs());
            }
        });
        tick.start();
        while (wall.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);  // the 20 ms tick wakes it
        tick.stop();
        const double cpu = cpuSeconds() - cpu0;
        const double seconds = wall.elapsed() / 1000.0;

        // The floor: bare libspeex for the same minute (one encode and one decode per frame).
        SpeexCodec codec(16000, 6);
        const double floor0 = cpuSeconds();
        for (size_t at = 0; at + 320 <= 16000u * 60; at += 320) {
            QByteArray p = codec.encode(pcm.data() + at, 1);
            benchmark::DoNotOptimize(codec.decode(p));
        }
        const double floorCpu = cpuSeconds() - floor0;

        auto mean = [](const std::vector<double>& v) {
            double s = 0;
            for (double x : v) s += x;
            return v.empty() ? 0.0 : s / double(v.size());
        };
        auto maxOf = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };
        state.counters["cpu_share_pct"] = 100.0 * cpu / seconds;
        state.counters["libspeex_floor_pct"] = 100.0 * floorCpu / 60.0;
        state.counters["capture_to_socket_ms_mean"] = mean(toSocket);
        state.counters["capture_to_socket_ms_max"] = maxOf(toSocket);
        // Jitter buffer measured; the output device's buffer added as configured.
        state.counters["arrival_to_output_ms_mean"] = mean(toOutput) + platform::media::SpeexPlayer::kOutputBufferMs;
        state.counters["arrival_to_output_ms_max"] = maxOf(toOutput) + platform::media::SpeexPlayer::kOutputBufferMs;
        state.counters["packets_sent"] = double(toSocket.size());
        state.counters["packets_played"] = double(player.packetsReceived());
        state.counters["frames_concealed"] = double(player.framesConcealed());
    }
}
BENCHMARK(BM_CallAudioPipeline60s)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
