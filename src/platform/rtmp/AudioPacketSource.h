#pragma once

#include <QByteArray>
#include <QObject>

namespace platform::rtmp {

// Something that produces encoded audio packets for a publishing stream (the microphone). The
// stream wraps each packet in an RTMP audio message with the source's codec byte.
class AudioPacketSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The FLV audio tag byte of the packets (codec, rate, size, channels).
    virtual quint8 audioTagHeader() const = 0;
    // The source starts producing while at least one stream is attached.
    virtual void attached() = 0;
    virtual void detached() = 0;

Q_SIGNALS:
    // One packet; durationMs of audio in it; capturedAtMs the monotonic time (Clock::elapsedMs)
    // at which its last sample was captured.
    void packetReady(const QByteArray& packet, int durationMs, qint64 capturedAtMs);
};

} // namespace platform::rtmp
