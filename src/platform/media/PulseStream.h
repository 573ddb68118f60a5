#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace platform::media {

// A call's capture or play-out stream straight on the PulseAudio sound server, served by the
// thread's own event loop: no audio thread, no locks, and fragments as large as the call's
// packets. Qt's audio keeps an audio thread of its own that wakes several hundred times a second
// and hands every buffer across threads; for a call that runs for minutes that was most of the
// client's CPU. Where this path cannot run (not the main thread, or an event loop that is not
// GLib's, as on the phones), usable() says so and the callers keep to Qt's audio.
//
// The stream is 16-bit mono at the given rate; the sound server converts for its device.
// Capture hands over whatever the server delivers; play-out asks its source for as many whole
// frames as it takes to fill the server's buffer again, which the server asks for only when the
// buffer is down to its last frame: a few large requests rather than one per frame. A stream that the server kills (its device gone with no
// other to move to, the server gone) stops and says so once through the failure callback.
class PulseStream {
public:
    enum class Direction { Capture, Playback };

    struct Config {
        Direction direction = Direction::Capture;
        QByteArray device;    // the server's device name; empty: the default device
        int rateHz = 16000;
        int fragmentMs = 20;  // capture only: how much one delivery holds
        int bufferMs = 60;    // play-out: what the server holds ahead of what it plays, at most
        QString name;         // shown by the server's tools
    };

    // Capture: samples as captured. Play-out: fill out with the next frame (frameSamples), which
    // is played whatever it holds.
    using Capture = std::function<void(const qint16* samples, int count)>;
    using Fill = std::function<void(qint16* out, int frameSamples)>;
    using Failed = std::function<void(const QString& why)>;

    static bool usable();

    PulseStream(const Config& config, int frameSamples, Capture capture, Fill fill, Failed failed);
    ~PulseStream();
    PulseStream(const PulseStream&) = delete;
    PulseStream& operator=(const PulseStream&) = delete;

    bool failed() const;
    // Play-out: the bytes the server holds that have not been played yet, as of its last request.
    qint64 queuedBytes() const;

    struct Impl;

private:
    Impl* _impl;
};

} // namespace platform::media
