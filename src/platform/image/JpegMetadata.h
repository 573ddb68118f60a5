#pragma once

#include <QByteArray>
#include <optional>

namespace platform {

// Reads and removes the metadata a JPEG file carries beside its picture, straight from the
// file's segments, without decoding anything. The bytes come from outside (a photo the user
// picked): every length and offset is checked against the bytes there are, so a truncated or
// forged segment gives "nothing readable" and never a read past the end.
class JpegMetadata {
public:
    // True when the bytes begin like a JPEG file (the start-of-image marker).
    static bool isJpeg(const QByteArray& bytes);

    // The Orientation value (1 to 8) of the first Exif segment's primary image directory (IFD0),
    // or 0 when there is none that can be read: not a JPEG, no Exif segment, a broken one, no
    // Orientation entry, or one that is not a single SHORT.
    static int exifOrientation(const QByteArray& bytes);

    // The file with its metadata segments left out (Exif, with any GPS position, XMP, IPTC,
    // comments, thumbnails and pictures appended after the end of the image) and everything the
    // picture is decoded from kept byte for byte: the frame, the tables, the scans, the JFIF
    // header, an ICC colour profile and the Adobe colour-transform segment. Nothing when the
    // bytes are not a whole, well-formed JPEG segment stream.
    static std::optional<QByteArray> stripped(const QByteArray& bytes);
};

} // namespace platform
