#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <vector>

namespace platform::media {

// A Speex encoder and decoder pair for one rate: 8 kHz narrowband or 16 kHz wideband, 20 ms
// frames. A packet holds one or more frames back to back.
class SpeexCodec {
public:
    // FLV audio tag byte of Speex: codec 11, 16-bit, mono (the rate field is unused for Speex).
    static constexpr quint8 kFlvTag = 0xB2;

    explicit SpeexCodec(int rateHz = 16000, int quality = 6);
    ~SpeexCodec();
    SpeexCodec(const SpeexCodec&) = delete;
    SpeexCodec& operator=(const SpeexCodec&) = delete;

    int rateHz() const { return _rate; }
    int frameSamples() const { return _frameSamples; }

    // Encodes frames (a multiple of frameSamples samples) into one packet.
    QByteArray encode(const qint16* samples, int frames);
    // Decodes every frame of a packet; a malformed packet yields the frames read before the
    // fault. At most maxFrames frames are decoded (packets from the network are not trusted).
    std::vector<qint16> decode(const QByteArray& packet, int maxFrames = 10);

private:
    int _rate;
    int _frameSamples = 0;
    void* _encoder = nullptr;
    void* _decoder = nullptr;
    void* _encBits;
    void* _decBits;
};

} // namespace platform::media
