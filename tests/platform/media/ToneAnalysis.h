#pragma once

#include <QtGlobal>
#include <cmath>
#include <vector>

// The strongest frequency of a mono signal between lo and hi Hz, found by scanning Goertzel
// power in 5 Hz steps (no FFT library needed for one tone).
inline double dominantFrequency(const std::vector<qint16>& s, int rate, double lo = 100, double hi = 4000) {
    double best = 0, bestPower = -1;
    const size_t n = std::min<size_t>(s.size(), static_cast<size_t>(rate));  // one second is plenty
    for (double f = lo; f <= hi; f += 5) {
        const double w = 2 * M_PI * f / rate, c = 2 * std::cos(w);
        double s1 = 0, s2 = 0;
        for (size_t i = 0; i < n; ++i) {
            const double s0 = s[i] + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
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

inline std::vector<qint16> tone(double hz, int rate, int samples, double amplitude = 8000, size_t offset = 0) {
    std::vector<qint16> out(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i) out[i] = static_cast<qint16>(amplitude * std::sin(2 * M_PI * hz * double(offset + i) / rate));
    return out;
}
