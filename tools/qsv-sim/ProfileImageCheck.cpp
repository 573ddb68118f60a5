/*
 * Walks a JPEG's segments up to the first scan, refusing metadata on the way and noting the
 * frame's sides, then checks those sides and the end marker. Decoding comes last, so a picture
 * with too large a side is turned away before that work is done.
 */
#include "ProfileImageCheck.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace qsvsim {

namespace {
// The terminating zero is part of the match: "JFIF" needs five bytes, and "JFIFX" fails. The
// length test keeps the comparison inside the segment.
bool startsWith(const QByteArray& bytes, qsizetype at, qsizetype length, const char* tag) {
    const QByteArray wanted(tag, qsizetype(qstrlen(tag)) + 1);  // with its terminating zero
    return length >= wanted.size() && bytes.mid(at, wanted.size()) == wanted;
}
} // namespace

QString ProfileImageCheck::refusal(const QByteArray& bytes) {
    auto u8 = [&](qsizetype i) { return uchar(bytes.at(i)); };
    if (bytes.size() < 4 || u8(0) != 0xFF || u8(1) != 0xD8) return QStringLiteral("the photo is not a JPEG");
    qsizetype pos = 2;
    int width = 0;
    int height = 0;
    // The segments before the first scan: where a JPEG keeps its metadata.
    for (;;) {
        while (pos < bytes.size() && u8(pos) == 0xFF) ++pos;
        // The loop above skips the marker's FF and any fill bytes, so pos is on the marker code,
        // with FF before it and two length bytes due after it.
        if (pos + 2 >= bytes.size() || u8(pos - 1) != 0xFF) return QStringLiteral("the photo's segments are broken");
        const uchar marker = u8(pos);
        // Big-endian, and the length counts its own two bytes: 00 10 is 16, which leaves 14 bytes
        // of payload.
        const qsizetype length = (qsizetype(u8(pos + 1)) << 8) | u8(pos + 2);
        const qsizetype payload = pos + 3;
        if (length < 2 || payload + length - 2 > bytes.size()) return QStringLiteral("the photo's segments are broken");
        const qsizetype size = length - 2;
        if (marker == 0xDA) break;
        // C4, C8 and CC lie in the frame range but are no frame headers. A frame's payload starts
        // with one precision byte, so height and width sit at offsets 1 and 3.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && size >= 5) {
            height = (u8(payload + 1) << 8) | u8(payload + 2);
            width = (u8(payload + 3) << 8) | u8(payload + 4);
        }
        const bool allowed = (marker == 0xE0 && startsWith(bytes, payload, size, "JFIF")) ||
                             (marker == 0xE2 && startsWith(bytes, payload, size, "ICC_PROFILE")) ||
                             (marker == 0xEE && bytes.mid(payload, 5) == "Adobe");
        if ((marker >= 0xE0 && marker <= 0xEF && !allowed) || marker == 0xFE)
            return QStringLiteral("the photo carries metadata (segment 0x%1)").arg(marker, 2, 16, QLatin1Char('0'));
        pos = payload + size;
    }
    if (width <= 0 || height <= 0) return QStringLiteral("the photo has no frame");
    if (width > MAX_SIDE || height > MAX_SIDE)
        return QStringLiteral("the photo is %1 x %2 pixels, more than %3 a side").arg(width).arg(height).arg(MAX_SIDE);
    if (!bytes.endsWith(QByteArray("\xFF\xD9", 2))) return QStringLiteral("the photo has data after its end, or no end");
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    const QImage picture = reader.read();
    if (picture.isNull() || picture.width() != width || picture.height() != height)
        return QStringLiteral("the photo cannot be decoded");
    return {};
}

} // namespace qsvsim
