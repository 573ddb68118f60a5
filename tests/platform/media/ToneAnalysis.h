#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// The Goertzel power of one frequency over the first n samples of a mono signal.
inline double tonePower(const std::vector<qint16>& s, int rate, double f, size_t n = SIZE_MAX) {
    n = std::min(n, s.size());
    const double w = 2 * M_PI * f / rate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < n; ++i) {
        const double s0 = s[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// The strongest frequency of a mono signal between lo and hi Hz, found by scanning Goertzel
// power in 5 Hz steps (no FFT library needed for one tone).
inline double dominantFrequency(const std::vector<qint16>& s, int rate, double lo = 100, double hi = 4000) {
    double best = 0, bestPower = -1;
    const size_t n = static_cast<size_t>(rate);  // one second is plenty
    for (double f = lo; f <= hi; f += 5) {
        const double power = tonePower(s, rate, f, n);
        if (power > bestPower) {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

inline double rms(const std::vector<qint16>& s) {
    double sum = 0;
    for (qint16 v : s) sum += double(v) * v;
    return s.empty() ? 0 : std::sqrt(sum / s.size());
}

// A tone as a microphone hears it: the sine with a little noise under it. Speex is a voice
// codec, and a mathematically pure sine can drive a CELP encoder unstable after some seconds
// (ffmpeg's does), which is a property of the test signal, not of the path under test.
inline std::vector<qint16> tone(double hz, int rate, int samples, double amplitude = 8000, size_t offset = 0) {
    std::vector<qint16> out(static_cast<size_t>(samples));
    quint32 seed = 0x9E3779B9u ^ static_cast<quint32>(offset);
    for (int i = 0; i < samples; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(seed >> 8) / double(1 << 24) - 0.5) * amplitude * 0.04;
        out[i] = static_cast<qint16>(amplitude * std::sin(2 * M_PI * hz * double(offset + i) / rate) + noise);
    }
    return out;
}

// The ffmpeg source of such a tone at 16 kHz for seconds.
inline QString ffmpegTone(int hz, int seconds) {
    return QStringLiteral("aevalsrc=0.125*sin(2*PI*%1*t)+0.005*(random(0)*2-1):s=16000:d=%2").arg(hz).arg(seconds);
}

// A WAV file (mono, 16-bit) of such a tone.
inline bool writeNoisyToneWav(const QString& path, int ms, int hz, int rate) {
    const auto pcm = tone(hz, rate, rate * ms / 1000);
    QByteArray data(reinterpret_cast<const char*>(pcm.data()), static_cast<qsizetype>(pcm.size() * 2));
    auto u32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    QByteArray wav = "RIFF" + u32(36 + static_cast<quint32>(data.size())) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) +
                     u32(static_cast<quint32>(rate)) + u32(static_cast<quint32>(rate * 2)) + u16(2) + u16(16) + "data" +
                     u32(static_cast<quint32>(data.size())) + data;
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(wav) == wav.size();
}
