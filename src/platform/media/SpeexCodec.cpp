/*
 * Turns 16-bit mono samples into Speex packets and back through libspeex. Encoder and decoder each
 * keep a bit buffer and a state that carries over from frame to frame, so one object serves one
 * stream each way, with its packets in order.
 */
#include "platform/media/SpeexCodec.h"

#include <speex/speex.h>

namespace platform::media {

// 8000 or less gives 8000 and anything above gives 16000, so 11025 becomes 16000; callers read the
// outcome from rateHz().
SpeexCodec::SpeexCodec(int rateHz, int quality) : _rate(rateHz <= 8000 ? 8000 : 16000) {
    const SpeexMode* mode = speex_lib_get_mode(_rate == 8000 ? SPEEX_MODEID_NB : SPEEX_MODEID_WB);
    _encoder = speex_encoder_init(mode);
    _decoder = speex_decoder_init(mode);
    speex_encoder_ctl(_encoder, SPEEX_SET_QUALITY, &quality);
    int sr = _rate;
    speex_encoder_ctl(_encoder, SPEEX_SET_SAMPLING_RATE, &sr);
    speex_decoder_ctl(_decoder, SPEEX_SET_SAMPLING_RATE, &sr);
    int enh = 1;
    speex_decoder_ctl(_decoder, SPEEX_SET_ENH, &enh);
    speex_encoder_ctl(_encoder, SPEEX_GET_FRAME_SIZE, &_frameSamples);
    auto* eb = new SpeexBits;
    auto* db = new SpeexBits;
    speex_bits_init(eb);
    speex_bits_init(db);
    _encBits = eb;
    _decBits = db;
}

SpeexCodec::~SpeexCodec() {
    speex_bits_destroy(static_cast<SpeexBits*>(_encBits));
    speex_bits_destroy(static_cast<SpeexBits*>(_decBits));
    delete static_cast<SpeexBits*>(_encBits);
    delete static_cast<SpeexBits*>(_decBits);
    speex_encoder_destroy(_encoder);
    speex_decoder_destroy(_decoder);
}

QByteArray SpeexCodec::encode(const qint16* samples, int frames) {
    auto* bits = static_cast<SpeexBits*>(_encBits);
    // Without the reset the last packet's frames would go out again ahead of the new ones.
    speex_bits_reset(bits);
    for (int f = 0; f < frames; ++f) speex_encode_int(_encoder, const_cast<qint16*>(samples + f * _frameSamples), bits);
    QByteArray out(speex_bits_nbytes(bits), '\0');
    const int n = speex_bits_write(bits, out.data(), static_cast<int>(out.size()));
    out.resize(n);
    return out;
}

std::vector<qint16> SpeexCodec::decode(const QByteArray& packet, int maxFrames) {
    std::vector<qint16> out;
    if (packet.isEmpty()) return out;
    auto* bits = static_cast<SpeexBits*>(_decBits);
    speex_bits_read_from(bits, packet.constData(), static_cast<int>(packet.size()));
    for (int f = 0; f < maxFrames; ++f) {
        // Fewer than five bits cannot start a frame; they are padding of the last byte.
        if (speex_bits_remaining(bits) < 5) break;
        const size_t at = out.size();
        out.resize(at + static_cast<size_t>(_frameSamples));
        const int rc = speex_decode_int(_decoder, bits, out.data() + at);
        if (rc != 0) {
            // Takes back the room added for the failed frame, so the result stays a whole number
            // of frames.
            out.resize(at);
            break;
        }
    }
    return out;
}

} // namespace platform::media
