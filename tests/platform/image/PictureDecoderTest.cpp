/*
 * Checks that PictureDecoder::decode gives a whole image for PNG, JPEG and BMP bytes and a null
 * image for input that is empty, foreign, cut off or of an unacceptable size. The inputs are made
 * in memory: picture() paints an image, encoded() turns it into file bytes, and pngClaiming()
 * overwrites the size fields of such a PNG. The last test sends a patched PNG through
 * ContentLoaderInfo, where the refusal has to come out as an ioError signal and not as content.
 */
#include "platform/image/PictureDecoder.h"
#include "platform/net/ContentLoaderInfo.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>
#include <gtest/gtest.h>

using platform::PictureDecoder;

namespace {

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage picture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(0x3FAC49));
    return image;
}

// A PNG whose header claims width x height; its pixel data is a few bytes (a decompression bomb
// in miniature: the decoder would have to allocate for the claimed size).
QByteArray pngClaiming(quint32 width, quint32 height) {
    QByteArray png = encoded(picture(4, 4), "PNG");
    // IHDR's width and height follow the 8-byte signature, the chunk length and the type.
    qToBigEndian(width, png.data() + 16);
    qToBigEndian(height, png.data() + 20);
    return png;
}

TEST(PictureDecoder, ReadsWholePicturesOfTheUsualFormats) {
    for (const char* format : {"PNG", "JPEG", "BMP"}) {
        // Only the size is compared, since JPEG does not keep pixel values exactly.
        const QImage decoded = PictureDecoder::decode(encoded(picture(90, 60), format));
        EXPECT_EQ(decoded.size(), QSize(90, 60)) << format;
    }
}

TEST(PictureDecoder, RefusesBytesThatAreNoSanePicture) {
    const QByteArray png = encoded(picture(64, 64), "PNG");
    const QByteArray jpeg = encoded(picture(64, 64), "JPEG");
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The first 33 bytes of a PNG are its 8-byte signature and the whole IHDR chunk (4 length, 4
    // type, 13 data, 4 checksum), so that case states a size but has no pixel data.
    const QList<Case> cases{
        {"empty", QByteArray()},
        {"one zero byte", QByteArray(1, '\0')},
        {"text", QByteArray("hello, this is no picture")},
        {"png header only", png.left(33)},
        {"truncated png", png.left(png.size() / 2)},
        {"truncated jpeg", jpeg.left(40)},
        {"enormous claimed size", pngClaiming(60000, 60000)},
        {"too wide", pngClaiming(PictureDecoder::kMaxSide + 1, 2)},
        {"zero height", pngClaiming(10, 0)},
    };
    for (const Case& c : cases) EXPECT_TRUE(PictureDecoder::decode(c.bytes).isNull()) << c.name;
}

TEST(PictureDecoder, TheContentLoaderReportsABombAsALoadError) {
    platform::net::ContentLoaderInfo info;
    int errors = 0;
    int completes = 0;
    QObject::connect(&info, &platform::net::ContentLoaderInfo::ioError, [&] { ++errors; });
    QObject::connect(&info, &platform::net::ContentLoaderInfo::complete, [&] { ++completes; });
    info.loadBytes(pngClaiming(50000, 50000));
    // The counts are read straight after the call with no event loop in between, so loadBytes has
    // to emit its signal before it returns.
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(completes, 0);
    EXPECT_TRUE(info.content().isNull());
}

} // namespace
