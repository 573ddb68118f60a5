/*
 * Checks that the icon constants lead to images that can be decoded and are not blank, and that
 * their pixel sizes and status colours are as expected. Each source string is read directly with
 * the image reader and also given to the picture component, so both ways of loading are covered.
 */
#include "ComponentTestSupport.h"
#include "components/Icons.h"
#include "platform/ui/BitmapImage.h"

#include <QImageReader>
#include <QRegularExpression>

namespace {

struct IconCase {
    const char* name;
    // A reference, not a copy: it binds to the constant itself, which must outlive the table.
    const QString& source;
};

// Takes the identifier twice, once as text for the size check and failure traces, once as the
// constant.
#define ICON(n) IconCase{#n, Icons::n}

TEST(IconsTest, EveryConstantLoadsAnImageOfTheSizeItsNameGives) {
    const IconCase icons[] = {
        ICON(Contact_Unknown), ICON(Extension_Busy), ICON(Extension_DND), ICON(Extension_Free),
        ICON(Extension_Unknown), ICON(Extension_Wrap), ICON(Mobile_Grey), ICON(ProfilePlaceholder_90),
        ICON(ProfilePlaceholder_180), ICON(ProfilePlaceholder_320), ICON(Mobile_36), ICON(Mobile_90),
        ICON(Office_36), ICON(Star_Solid_18), ICON(Star_Solid_Grey_36), ICON(Star_Outline_Grey_36),
        ICON(Star_Solid_48), ICON(Star_Outline_48), ICON(MissedCall_32), ICON(Outbound_32), ICON(Inbound_32),
        ICON(Edit_48), ICON(Dial_48), ICON(Speaker_64), ICON(Speaker_64_Blue), ICON(Mute_64), ICON(Mute_64_Blue),
        ICON(Transfer_64), ICON(Transfer_64_Blue), ICON(Consult_64), ICON(Handoff_64), ICON(Dial_64),
        ICON(Dial_64_Grey), ICON(BraskLogo), ICON(Dialpad_36), ICON(Dialpad_48), ICON(SoftphoneError_36),
        ICON(SoftphoneError_48), ICON(Settings_48), ICON(Search_48), ICON(Dialpad_48_White),
    };
    // Guards the table length. A constant added to the table needs this number and the distinct
    // count at the end raised together.
    EXPECT_EQ(std::size(icons), 41u);
    // Finds digits between an underscore and either another underscore or the end: Speaker_64_Blue
    // gives 64, Star_Solid_18 gives 18. BraskLogo has no match, so its size is not checked.
    static const QRegularExpression sized(QStringLiteral("_(\\d+)(_|$)"));
    QSet<QString> distinct;
    for (const IconCase& icon : icons) {
        SCOPED_TRACE(icon.name);
        QImageReader reader(icon.source);
        const QImage image = reader.read();
        // Leaves the whole test at the first unreadable image, since the size and pixel checks
        // below mean nothing without one.
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        const QRegularExpressionMatch m = sized.match(QString::fromLatin1(icon.name));
        if (m.hasMatch()) {
            const int size = m.captured(1).toInt();
            EXPECT_EQ(image.size(), QSize(size, size));
        }
        // Something is drawn: not a blank picture.
        bool drawn = false;
        // Both loops also test the flag, so the scan ends at the first pixel that is not fully
        // transparent.
        for (int y = 0; y < image.height() && !drawn; ++y)
            for (int x = 0; x < image.width() && !drawn; ++x) drawn = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(drawn);
        distinct.insert(icon.source);

        platform::BitmapImage picture;
        picture.setSource(icon.source);
        EXPECT_TRUE(picture.hasImage()) << "a picture shows the constant as it is";
    }
    // A set drops duplicates, so 41 entries prove that no two constants share a source.
    EXPECT_EQ(distinct.size(), 41);
}

TEST(IconsTest, StatusPicturesCarryTheStatusColours) {
    const std::pair<const QString&, QColor> table[] = {
        {Icons::Extension_Free, QColor(0x3FAC49)}, {Icons::Extension_Busy, QColor(0xED1C24)},
        {Icons::Extension_DND, QColor(0x00A1E0)},  {Icons::Extension_Wrap, QColor(0xF8CA00)},
        {Icons::Extension_Unknown, QColor(0xCCCDCE)},
    };
    for (const auto& [source, colour] : table) {
        // Comparing rgb() leaves transparency out of the check, because QColor reports that value
        // as opaque.
        const QImage image = QImageReader(source).read();
        // Near the rim, clear of the person drawn in the middle.
        EXPECT_EQ(image.pixelColor(45, 6).rgb(), colour.rgb()) << source.toStdString();
    }
}

TEST(IconsTest, TheWidgetsOwnImagesLoadToo) {
    for (const char* path : {":/assets/icons/Tick_36.svg", ":/assets/icons/Chevron_Right.svg"})
        EXPECT_FALSE(QImageReader(QString::fromLatin1(path)).read().isNull()) << path;
}

} // namespace
