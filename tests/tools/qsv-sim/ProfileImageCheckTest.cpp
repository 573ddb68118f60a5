// What the simulated server takes as a profile photo: a plain JPEG of at most 1500 pixels a side,
// without the metadata a camera writes; anything else is refused with a reason.
#include "qsv-sim/ProfileImageCheck.h"
#include "support/PictureFiles.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

using qsvsim::ProfileImageCheck;
namespace pictures = support::pictures;

TEST(ProfileImageCheck, TakesAPlainJpegUpTo1500ASideAndRefusesEverythingElse) {
    // Exactly at the limit on both sides. The 1501 rows below go one pixel over on one side and
    // keep the other at 10, so width and height are each tested alone.
    const QByteArray square = pictures::encoded(pictures::blocks(1500, 1500, 100), "JPEG", 90);
    EXPECT_EQ(ProfileImageCheck::refusal(square), QString());
    EXPECT_EQ(ProfileImageCheck::refusal(pictures::encoded(pictures::blocks(40, 30, 10))), QString());
    // The length must be given because the text contains a zero byte, where the constructor would
    // otherwise stop: 11 letters, the zero, two bytes of 1 and 7 letters make 21.
    const QByteArray icc = pictures::segment(0xE2, QByteArray("ICC_PROFILE\0\x01\x01profile", 21));
    EXPECT_EQ(ProfileImageCheck::refusal(pictures::withSegments(square, {icc})), QString()) << "a colour profile is no metadata";

    // The metadata rows add one segment to the square accepted above, so that segment is the only
    // thing that can cause the refusal.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* why;
    } refused[] = {
        {"Exif", pictures::withSegments(square, {pictures::exif(1)}), "metadata"},
        {"XMP", pictures::withSegments(square, {pictures::xmp()}), "metadata"},
        {"a comment", pictures::withSegments(square, {pictures::comment("hello")}), "metadata"},
        {"1501 wide", pictures::encoded(pictures::blocks(1501, 10, 10)), "more than 1500"},
        {"1501 high", pictures::encoded(pictures::blocks(10, 1501, 10)), "more than 1500"},
        {"a PNG", pictures::encoded(pictures::blocks(40, 30, 10), "PNG"), "not a JPEG"},
        {"cut short", square.left(square.size() / 2), ""},
        {"something after its end", square + "GPS 51.5N", "after its end"},
        {"empty", QByteArray(), "not a JPEG"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const QString why = ProfileImageCheck::refusal(c.bytes);
        EXPECT_FALSE(why.isEmpty());
        // Looks for a part of the reason, so the wording around it may change without breaking the
        // test.
        EXPECT_TRUE(why.contains(QString::fromLatin1(c.why))) << why.toStdString();
    }
}

} // namespace
