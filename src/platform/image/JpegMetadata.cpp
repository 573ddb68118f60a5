#include "platform/image/JpegMetadata.h"

#include <functional>

namespace platform {

namespace {

constexpr uchar SOI = 0xD8;
constexpr uchar EOI = 0xD9;
constexpr uchar SOS = 0xDA;
constexpr uchar TEM = 0x01;
constexpr uchar APP0 = 0xE0;
constexpr uchar APP1 = 0xE1;
constexpr uchar APP2 = 0xE2;
constexpr uchar APP14 = 0xEE;
constexpr uchar APP15 = 0xEF;
constexpr uchar COM = 0xFE;
constexpr quint16 ORIENTATION_TAG = 0x0112;
constexpr quint16 TIFF_SHORT = 3;

bool isRestart(uchar marker) { return marker >= 0xD0 && marker <= 0xD7; }

bool hasPrefix(const uchar* data, qsizetype length, const char* prefix, qsizetype prefixLength) {
    return length >= prefixLength && std::equal(prefix, prefix + prefixLength, reinterpret_cast<const char*>(data));
}

// One part of the stream as the walk meets it: a marker with its payload (none for the markers
// that stand alone), or a run of entropy-coded scan data (marker 0).
struct Part {
    uchar marker = 0;
    const uchar* payload = nullptr;
    qsizetype length = 0;
};

// Walks the segments and scans of a JPEG stream up to its end-of-image marker, handing each part
// to visit, which returns false to stop there. False when the stream is malformed before it
// ends (or before visit stopped it).
bool walk(const QByteArray& bytes, const std::function<bool(const Part&)>& visit) {
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n < 4 || b[0] != 0xFF || b[1] != SOI) return false;
    qsizetype pos = 2;
    bool inScan = false;
    while (pos < n) {
        if (inScan) {
            // Inside a scan a 0xFF is either stuffed (0xFF00), a restart marker, fill, or the
            // marker that ends the scan.
            const qsizetype start = pos;
            while (pos < n) {
                if (b[pos] != 0xFF) {
                    ++pos;
                    continue;
                }
                if (pos + 1 >= n) return false;
                const uchar next = b[pos + 1];
                if (next == 0x00 || isRestart(next)) {
                    pos += 2;
                } else if (next == 0xFF) {
                    ++pos;
                } else {
                    break;
                }
            }
            if (pos >= n) return false;
            if (pos > start && !visit(Part{0, b + start, pos - start})) return true;
            inScan = false;
            continue;
        }
        if (b[pos] != 0xFF) return false;
        while (pos < n && b[pos] == 0xFF) ++pos;  // fill before a marker
        if (pos >= n) return false;
        const uchar marker = b[pos++];
        if (marker == EOI) {
            visit(Part{marker, nullptr, 0});
            return true;
        }
        if (marker == TEM || isRestart(marker)) {
            if (!visit(Part{marker, nullptr, 0})) return true;
            continue;
        }
        if (marker == 0x00 || marker == SOI) return false;
        if (pos + 2 > n) return false;
        const qsizetype length = (qsizetype(b[pos]) << 8) | b[pos + 1];
        if (length < 2 || pos + length > n) return false;
        if (!visit(Part{marker, b + pos + 2, length - 2})) return true;
        pos += length;
        if (marker == SOS) inScan = true;
    }
    return false;
}

// The Orientation entry of IFD0 in the TIFF structure of an Exif segment's payload.
int orientationOf(const uchar* tiff, qsizetype length) {
    if (length < 8) return 0;
    bool little;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        little = true;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        little = false;
    else
        return 0;
    auto u16 = [&](qsizetype at) -> quint32 {
        return little ? quint32(tiff[at]) | (quint32(tiff[at + 1]) << 8) : (quint32(tiff[at]) << 8) | tiff[at + 1];
    };
    auto u32 = [&](qsizetype at) -> quint32 {
        return little ? u16(at) | (u16(at + 2) << 16) : (u16(at) << 16) | u16(at + 2);
    };
    if (u16(2) != 42) return 0;
    const qint64 ifd = u32(4);
    if (ifd < 8 || ifd + 2 > length) return 0;
    const quint32 count = u16(ifd);
    for (quint32 i = 0; i < count; ++i) {
        const qint64 entry = ifd + 2 + qint64(i) * 12;
        if (entry + 12 > length) return 0;
        if (u16(entry) != ORIENTATION_TAG) continue;
        if (u16(entry + 2) != TIFF_SHORT || u32(entry + 4) != 1) return 0;
        const quint32 value = u16(entry + 8);
        return value >= 1 && value <= 8 ? int(value) : 0;
    }
    return 0;
}

bool isExif(const Part& p) { return p.marker == APP1 && hasPrefix(p.payload, p.length, "Exif\0\0", 6); }

// Whether a marker segment is needed to show the picture as it is meant to look.
bool isPictureSegment(const Part& p) {
    if (p.marker == COM) return false;
    if (p.marker < APP0 || p.marker > APP15) return true;
    switch (p.marker) {
    case APP0:
        return hasPrefix(p.payload, p.length, "JFIF\0", 5);
    case APP2:
        return hasPrefix(p.payload, p.length, "ICC_PROFILE\0", 12);
    case APP14:
        return hasPrefix(p.payload, p.length, "Adobe", 5);
    default:
        return false;
    }
}

} // namespace

bool JpegMetadata::isJpeg(const QByteArray& bytes) {
    return bytes.size() >= 3 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == SOI && uchar(bytes[2]) == 0xFF;
}

int JpegMetadata::exifOrientation(const QByteArray& bytes) {
    int orientation = 0;
    walk(bytes, [&](const Part& p) {
        if (p.marker == SOS) return false;  // the metadata comes before the first scan
        if (!isExif(p)) return true;
        orientation = orientationOf(p.payload + 6, p.length - 6);
        return false;  // only the first Exif segment counts
    });
    return orientation;
}

std::optional<QByteArray> JpegMetadata::stripped(const QByteArray& bytes) {
    QByteArray out;
    out.reserve(bytes.size());
    out.append(char(0xFF)).append(char(SOI));
    bool ended = false;
    const bool whole = walk(bytes, [&](const Part& p) {
        if (p.marker == 0) {
            out.append(reinterpret_cast<const char*>(p.payload), p.length);
            return true;
        }
        if (p.marker == EOI) ended = true;
        if (p.payload == nullptr) {
            out.append(char(0xFF)).append(char(p.marker));
            return true;
        }
        if (!isPictureSegment(p)) return true;
        const qsizetype length = p.length + 2;
        out.append(char(0xFF)).append(char(p.marker)).append(char(length >> 8)).append(char(length & 0xFF));
        out.append(reinterpret_cast<const char*>(p.payload), p.length);
        return true;
    });
    if (!whole || !ended) return std::nullopt;
    return out;
}

} // namespace platform
