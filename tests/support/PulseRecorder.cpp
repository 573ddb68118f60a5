/*
 * Runs parec as a child process that writes raw samples to a file, and uses the size of that file
 * both as the sign that recording has begun and as the clock. The constructor blocks until samples
 * arrive, and stop() ends the process before the file is read back. The free functions work on the
 * samples it returns, turning seconds into indexes with PrivatePulse::Rate.
 */
#include "support/PulseRecorder.h"

#include "support/PrivatePulse.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace support {

namespace {

// Root mean square of the samples in [from, to), or 0 for an empty range, which avoids a division
// by zero.
double level(const std::vector<qint16>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

} // namespace

PulseRecorder::PulseRecorder(const QString& path, const QString& sink) : _path(path) {
    _parec.setStandardOutputFile(path);
    _parec.start(QStringLiteral("parec"), {QStringLiteral("-d"), sink + QStringLiteral(".monitor"), QStringLiteral("--format=s16le"),
                                           QStringLiteral("--rate=%1").arg(PrivatePulse::Rate), QStringLiteral("--channels=1"),
                                           QStringLiteral("--raw"), QStringLiteral("--latency-msec=20")});
    if (!_parec.waitForStarted(5000)) return;
    // Wait for the first 100 ms of samples, so that what the test does next is recorded.
    QElapsedTimer t;
    t.start();
    // A sample takes two bytes, so Rate / 5 bytes are Rate / 10 samples, the 100 ms.
    while (QFileInfo(path).size() < PrivatePulse::Rate / 5) {
        // If parec exits or five seconds pass, _started stays false and recording() tells the
        // test.
        if (_parec.state() != QProcess::Running || t.elapsed() > 5000) return;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    _started = true;
}

PulseRecorder::~PulseRecorder() {
    if (_parec.state() == QProcess::NotRunning) return;
    _parec.kill();
    _parec.waitForFinished(2000);
}

double PulseRecorder::now() const { return double(QFileInfo(_path).size()) / 2.0 / PrivatePulse::Rate; }

std::vector<qint16> PulseRecorder::stop() {
    if (_parec.state() != QProcess::NotRunning) {
        // parec gets three seconds to end by itself before it is killed; the file is read only
        // after this.
        _parec.terminate();
        if (!_parec.waitForFinished(3000)) {
            _parec.kill();
            _parec.waitForFinished(2000);
        }
    }
    return readRaw(_path);
}

std::vector<qint16> PulseRecorder::readRaw(const QString& path, size_t skipSamples) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray raw = f.readAll();
    const size_t samples = static_cast<size_t>(raw.size() / 2);
    // This also keeps the unsigned subtraction below from wrapping round.
    if (samples <= skipSamples) return {};
    std::vector<qint16> pcm(samples - skipSamples);
    std::memcpy(pcm.data(), raw.constData() + skipSamples * 2, pcm.size() * 2);
    return pcm;
}

std::vector<qint16> slice(const std::vector<qint16>& s, double fromSec, double toSec) {
    // Negative times become 0 and times past the end become s.size(), so both indexes stay in
    // range.
    const size_t a = std::min(s.size(), static_cast<size_t>(std::max(0.0, fromSec) * PrivatePulse::Rate));
    const size_t b = std::min(s.size(), static_cast<size_t>(std::max(0.0, toSec) * PrivatePulse::Rate));
    if (b <= a) return {};
    return std::vector<qint16>(s.begin() + static_cast<std::ptrdiff_t>(a), s.begin() + static_cast<std::ptrdiff_t>(b));
}

double onset(const std::vector<qint16>& s, double from) {
    // Windows of 20 ms that overlap by half: at a rate of 8000, 160 samples moved on by 80. The
    // answer is the start of a window, so it comes in steps of 10 ms.
    const size_t window = PrivatePulse::Rate / 50, step = window / 2;
    for (size_t at = static_cast<size_t>(std::max(0.0, from) * PrivatePulse::Rate); at + window <= s.size(); at += step)
        if (level(s, at, at + window) > 300) return double(at) / PrivatePulse::Rate;
    return -1;
}

std::string levels(const std::vector<qint16>& s) {
    std::string out;
    const size_t window = PrivatePulse::Rate / 10;
    // A remainder shorter than 100 ms is left out, so a very short recording gives an empty
    // string.
    for (size_t at = 0; at + window <= s.size(); at += window) out += std::to_string(static_cast<int>(level(s, at, at + window))) + " ";
    return out;
}

} // namespace support
