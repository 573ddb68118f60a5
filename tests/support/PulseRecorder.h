#pragma once

#include <QProcess>
#include <QString>
#include <QtGlobal>
#include <string>
#include <vector>

namespace support {

// Records what a sink of the private PulseAudio plays (its monitor, mono 16-bit at
// PrivatePulse::Rate) to a raw file, from construction until stop(). Runs against the server this
// process is pointed at.
class PulseRecorder {
public:
    explicit PulseRecorder(const QString& path, const QString& sink = QStringLiteral("speaker"));
    ~PulseRecorder();
    PulseRecorder(const PulseRecorder&) = delete;
    PulseRecorder& operator=(const PulseRecorder&) = delete;

    // Whether samples are arriving: the server takes a while to start a recording.
    bool recording() const { return _started; }
    // Seconds recorded so far.
    double now() const;
    // Ends the recording; all of it.
    std::vector<qint16> stop();

    // Samples of a raw file (mono 16-bit), from skipSamples on.
    static std::vector<qint16> readRaw(const QString& path, size_t skipSamples = 0);

private:
    QString _path;
    QProcess _parec;
    bool _started = false;
};

// The samples between two times in seconds (clamped to the recording).
std::vector<qint16> slice(const std::vector<qint16>& s, double fromSec, double toSec);
// Seconds from the start to the first 20 ms louder than a whisper; -1 when there is none.
double onset(const std::vector<qint16>& s, double from = 0);
// The level of each 100 ms, to tell a gap or a late start from a wrong tone in a failure message.
std::string levels(const std::vector<qint16>& s);

} // namespace support
