#pragma once

#include <QByteArray>
#include <QImage>

namespace platform {

// Decodes a picture that came from outside (a server's profile photo, a stored file) without
// trusting it: the format is sniffed from the bytes, the declared size is checked before any
// pixel is decoded, and the decoder's own allocation limit stays in force, so a small file that
// claims an enormous picture (a decompression bomb) is refused instead of filling memory.
// Anything that is not a whole, sane picture gives a null image. The picture comes as stored: an
// Exif orientation is not applied.
class PictureDecoder {
public:
    static constexpr int kMaxSide = 4096;               // pixels, either dimension
    static constexpr qint64 kMaxPixels = 4096LL * 4096;  // pixels in all
    static constexpr int kAllocationLimitMb = 64;

    static QImage decode(const QByteArray& bytes);
};

} // namespace platform
