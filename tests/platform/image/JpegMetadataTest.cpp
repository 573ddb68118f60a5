// The Exif orientation and the metadata of picked photos, read and removed from the file's own
// segments: what a phone's camera writes, and what a broken or forged file holds.
#include "platform/image/JpegMetadata.h"
#include "platform/image/PictureDecoder.h"
#include "support/PictureFiles.h"

#include <QBuffer>
#include <QImageWriter>
#include <gtest/gtest.h>

namespace {

using platform::JpegMetadata;
namespace pictures = support::pictures;

// Encoded once and shared by the tests, so that comparisons byte for byte start from the same
// file.
QByteArray plainJpeg() {
    static const QByteArray jpeg = pictures::encoded(pictures::blocks(64, 48, 16));
    return jpeg;
}

TEST(JpegMetadata, ReadsTheOrientationOfIfd0InEitherByteOrder) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE(testing::Message() << orientation << (bigEndian ? " MM" : " II"));
            // Eight orientations in two byte orders make sixteen files; the trace names the one
            // that fails.
            const QByteArray file = pictures::withSegments(plainJpeg(), {pictures::exif(orientation, bigEndian)});
            EXPECT_EQ(JpegMetadata::exifOrientation(file), orientation);
        }
    }
}

TEST(JpegMetadata, UnreadableExifGivesNoOrientation) {
    // The offsets below count from the start of the segment: two bytes of marker, two of length
    // and six of "Exif" with its zeros put the TIFF header at 10. The offset of IFD0 follows at
    // 14, its number of entries at 18 and the first entry's tag at 20.
    const QByteArray good = pictures::exif(6);
    QByteArray wrongOrder = good;
    wrongOrder[10] = 'X';  // neither "II" nor "MM"
    QByteArray pastTheEnd = good;
    pastTheEnd[14] = char(0x7F);  // IFD0 offset far beyond the segment
    // The count becomes 65535. As an entry takes 12 bytes, that would need 786,420 bytes, more
    // than a segment can hold. Changing the tag as well makes the reader go on past the first
    // entry, where it would otherwise find its answer.
    QByteArray manyEntries = good;
    manyEntries[18] = char(0xFF);  // more entries than the segment holds, Orientation not first
    manyEntries[19] = char(0xFF);
    manyEntries[20] = char(0x99);  // the first entry's tag is no longer Orientation
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"no Exif", plainJpeg()},
        {"not a JPEG", QByteArray("GIF89a\x01\x00\x01\x00", 10)},
        {"empty", QByteArray()},
        {"orientation as LONG", pictures::withSegments(plainJpeg(), {pictures::exif(6, false, 4)})},
        {"byte order broken", pictures::withSegments(plainJpeg(), {wrongOrder})},
        {"IFD0 past the end", pictures::withSegments(plainJpeg(), {pastTheEnd})},
        {"entries past the end", pictures::withSegments(plainJpeg(), {manyEntries})},
        {"segment cut short", pictures::withSegments(plainJpeg(), {pictures::exif(6)}).left(30)},
        {"value out of range", pictures::withSegments(plainJpeg(), {pictures::exif(9)})},
        {"Exif after the first scan", plainJpeg().chopped(2) + pictures::exif(6) + QByteArray("\xFF\xD9", 2)},
    };
    // Zero lies outside the valid range of 1 to 8 and stands for no orientation. In the last case
    // the end marker is cut off and put back after the Exif segment, which then lies behind the
    // picture data and must not count.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JpegMetadata::exifOrientation(c.bytes), 0);
    }
    // Only the first Exif segment counts.
    EXPECT_EQ(JpegMetadata::exifOrientation(pictures::withSegments(plainJpeg(), {pictures::exif(3), pictures::exif(6)})), 3);
}

TEST(JpegMetadata, StrippingLeavesThePictureByteForByteAndNoMetadata) {
    // The length is given because the text contains zero bytes, at which a plain literal would
    // end: 12 for the name with its zero, 2 for the numbers and 7 for "profile" make 21.
    const QByteArray icc = pictures::segment(0xE2, QByteArray("ICC_PROFILE\0\x01\x01profile", 21));
    // Uses the same marker, 0xE2, as the colour profile, so the two can be told apart only by the
    // name at the start of their data.
    const QByteArray mpf = pictures::segment(0xE2, QByteArray("MPF\0data", 8));
    const QByteArray iptc = pictures::segment(0xED, "Photoshop 3.0\0 8BIM location");
    const QByteArray picked = pictures::withSegments(
        plainJpeg(), {pictures::exif(6), pictures::xmp(), icc, mpf, iptc, pictures::comment("taken at home")}) +
        QByteArray("\xFF\xD8 a second picture appended by the camera");
    const std::optional<QByteArray> clean = JpegMetadata::stripped(picked);
    ASSERT_TRUE(clean);
    // Compares the whole file, so a changed byte in the picture or a misplaced profile would show
    // as well as a block left behind.
    EXPECT_EQ(*clean, pictures::withSegments(plainJpeg(), {icc})) << "only the colour profile stays beside the picture";
    EXPECT_FALSE(clean->contains("Exif"));
    EXPECT_FALSE(clean->contains("GPS"));
    EXPECT_FALSE(clean->contains("xap"));
    EXPECT_FALSE(clean->contains("taken at home"));
    EXPECT_FALSE(clean->contains("second picture"));
    EXPECT_EQ(platform::PictureDecoder::decode(*clean), platform::PictureDecoder::decode(plainJpeg()));
    EXPECT_EQ(JpegMetadata::stripped(plainJpeg()), plainJpeg()) << "a file without metadata stays as it is";

    // A progressive file keeps its tables and scans between the scans.
    QByteArray progressive;
    {
        // The inner block ends the writer and the buffer before the finished bytes are used below.
        QBuffer buffer(&progressive);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        // A progressive file has several scans with tables between them, so stripping cannot treat
        // what follows the first scan as picture data up to the end.
        writer.setProgressiveScanWrite(true);
        ASSERT_TRUE(writer.write(pictures::blocks(64, 48, 16)));
    }
    EXPECT_EQ(JpegMetadata::stripped(pictures::withSegments(progressive, {pictures::exif(1)})), progressive);
}

TEST(JpegMetadata, AStreamThatCannotBeWalkedIsNotCleaned) {
    const QByteArray picked = pictures::withSegments(plainJpeg(), {pictures::exif(1)});
    QByteArray lengthPastEnd = picked;
    // The search starts at 2, past the start-of-image marker. From the marker it finds, two bytes
    // further lies the high byte of the segment's length, which is stored with the high byte
    // first.
    lengthPastEnd[plainJpeg().indexOf(char(0xFF), 2) + 2] = char(0xFF);  // the JFIF header claims 64 KB
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"truncated in the scan", picked.left(picked.size() - 40)},
        {"no end of image", picked.chopped(2)},
        {"segment longer than the file", lengthPastEnd},
        {"not a JPEG", QByteArray("\x89PNG\r\n\x1a\n", 8)},
        {"a second start of image", QByteArray("\xFF\xD8\xFF\xD8\xFF\xD9", 6)},
        {"length below two", QByteArray("\xFF\xD8\xFF\xE0\x00\x01\xFF\xD9", 8)},
    };
    // No value comes back, instead of the input or a part of it, so a caller cannot take an
    // uncleaned file for a clean one. A length below two is impossible because the field counts
    // its own two bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(JpegMetadata::stripped(c.bytes).has_value());
    }
}

} // namespace
