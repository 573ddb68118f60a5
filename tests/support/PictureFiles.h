#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QtEndian>

// Picture files as a phone's camera writes them, made in the test: a JPEG with an Exif segment
// (orientation and a GPS position), XMP and a comment, so that what the client reads and strips
// can be checked against bytes whose every segment the test knows.
namespace support::pictures {

inline QByteArray encoded(const QImage& image, const char* format = "JPEG", int quality = 95) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// One marker segment: 0xFF, the marker, the length and the payload.
inline QByteArray segment(uchar marker, const QByteArray& payload) {
    QByteArray s;
    const int length = int(payload.size()) + 2;
    s.append(char(0xFF)).append(char(marker)).append(char(length >> 8)).append(char(length & 0xFF));
    return s + payload;
}

// An Exif APP1 segment whose IFD0 holds Orientation (of the TIFF type given, SHORT = 3) and a
// pointer to a GPS directory with a latitude reference.
inline QByteArray exif(int orientation, bool bigEndian = false, quint16 type = 3) {
    QByteArray tiff;
    auto u16 = [&](quint16 v) {
        char b[2];
        if (bigEndian) qToBigEndian(v, b); else qToLittleEndian(v, b);
        tiff.append(b, 2);
    };
    auto u32 = [&](quint32 v) {
        char b[4];
        if (bigEndian) qToBigEndian(v, b); else qToLittleEndian(v, b);
        tiff.append(b, 4);
    };
    tiff.append(bigEndian ? "MM" : "II");
    u16(42);
    u32(8);
    u16(2);  // IFD0: two entries
    u16(0x0112);
    u16(type);
    u32(1);
    if (type == 3) {
        u16(quint16(orientation));
        u16(0);
    } else {
        u32(quint32(orientation));
    }
    u16(0x8825);  // GPSInfo
    u16(4);
    u32(1);
    u32(8 + 2 + 2 * 12 + 4);
    u32(0);  // no IFD1
    u16(1);  // the GPS directory: GPSLatitudeRef "N"
    u16(0x0001);
    u16(2);
    u32(2);
    tiff.append("N\0\0\0", 4);
    u32(0);
    return segment(0xE1, QByteArray("Exif\0\0", 6) + tiff);
}

inline QByteArray xmp() {
    return segment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) +
                             "<x:xmpmeta><rdf:Description exif:GPSLatitude=\"51,30.1N\"/></x:xmpmeta>");
}

inline QByteArray comment(const QByteArray& text) { return segment(0xFE, text); }

// jpeg with the segments put right after its JFIF header (or after its start when it has none).
inline QByteArray withSegments(const QByteArray& jpeg, const QList<QByteArray>& segments) {
    qsizetype at = 2;
    if (jpeg.size() > 6 && uchar(jpeg[2]) == 0xFF && uchar(jpeg[3]) == 0xE0)
        at = 4 + ((qsizetype(uchar(jpeg[4])) << 8) | uchar(jpeg[5]));
    QByteArray out = jpeg.left(at);
    for (const QByteArray& s : segments) out += s;
    return out + jpeg.mid(at);
}

// A picture that shows which way up it is: grey blocks of blockSize pixels, each of its own
// shade, so that every turn and mirror gives a different picture, and nearest-pixel scaling by
// a factor that maps blockSize onto whole pixels leaves no pixel in doubt.
inline int shadeAt(int x, int y, int blockSize) {
    const int bx = x / blockSize;
    const int by = y / blockSize;
    return 20 + ((bx * 7 + by * 3) % 11) * 20;
}
inline QImage blocks(int width, int height, int blockSize) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int g = shadeAt(x, y, blockSize);
            line[x] = qRgb(g, g, g);
        }
    }
    return image;
}

} // namespace support::pictures
