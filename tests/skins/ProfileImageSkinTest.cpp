/*
 * Drives an Image through its loading states and checks what ProfileImageSkin shows in each, then
 * checks the fraction and the arc that ImageLoadingSkin works out for a Range. A fake loader hands
 * out a pending ContentLoaderInfo, so the test decides when a load completes and with which bytes.
 * Skin parts are looked at after settle(), while bitmapData() can be read straight after
 * loadBytes(). The ring tests need no loader: they call fraction() directly, or set a Range and
 * read the arc back from its skin.
 */
#include "components/Icons.h"
#include "platform/net/ContentLoaderInfo.h"
#include "platform/runtime/Clock.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/Image.h"
#include "platform/ui/Range.h"
#include "platform/ui/Stage.h"
#include "skins/ImageLoadingSkin.h"
#include "skins/ProfileImageSkin.h"

#include <QBuffer>
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <memory>

using namespace platform;

namespace {

// Encodes a one-colour square in memory. The tests use a different side for each load, so the size
// alone tells which picture arrived.
QByteArray png(int side) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor(0x00A1E0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Each test starts with a shown 180 by 180 image that has no source yet. pending holds only the
// latest request, so a test that needs an earlier one must copy the pointer before it sets the
// next source.
class ProfileImageSkinTest : public ::testing::Test {
protected:
    void SetUp() override {
        stage = std::make_unique<Stage>();
        stage->resize(600, 600);
        // The stage is the parent and deletes the image, so these raw pointers are good only until
        // TearDown resets the stage.
        image = new Image(stage.get());
        // A load that stays pending until the test delivers its bytes.
        image->setContentLoader([this](const QString&) {
            pending = std::make_shared<net::ContentLoaderInfo>();
            return net::ContentRequest{pending, true, false};
        });
        skin = new ProfileImageSkin;
        image->setSkin(skin);
        image->setGeometry(0, 0, 180, 180);
        stage->show();
        settle();
    }
    void TearDown() override {
        stage.reset();
        // Deferred deletes wait for an event loop, and none runs here. Flushing them by hand keeps
        // one test's objects from lingering into the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void settle() {
        Clock::settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<Stage> stage;
    Image* image = nullptr;
    ProfileImageSkin* skin = nullptr;
    std::shared_ptr<net::ContentLoaderInfo> pending;
};

TEST_F(ProfileImageSkinTest, ThePlaceholderPictureFollowsTheWidth) {
    // The smallest picture that is at least as wide as the skin wins, and the largest serves
    // anything wider. So 90 still takes the 90 picture, 91 moves up to 180, and 640 has to make do
    // with 320.
    const QList<QPair<double, QString>> cases{{60, Icons::ProfilePlaceholder_90},   {90, Icons::ProfilePlaceholder_90},
                                              {91, Icons::ProfilePlaceholder_180},  {180, Icons::ProfilePlaceholder_180},
                                              {181, Icons::ProfilePlaceholder_320}, {640, Icons::ProfilePlaceholder_320}};
    for (const auto& [width, picture] : cases) EXPECT_EQ(ProfileImageSkin::placeholderFor(width), picture) << width;

    EXPECT_EQ(image->status(), QStringLiteral("uninitialized"));
    ASSERT_NE(skin->imgPlaceholder(), nullptr);
    EXPECT_TRUE(skin->imgPlaceholder()->isVisible());
    EXPECT_EQ(skin->imgPlaceholder()->source(), Icons::ProfilePlaceholder_180);
    image->resize(320, 320);
    settle();
    EXPECT_EQ(skin->imgPlaceholder()->source(), Icons::ProfilePlaceholder_320) << "a resized skin changes the picture";
}

// Walks one skin through loading, invalid, loading again, ready and cleared. The ring and the
// placeholder are each made once and then hidden and shown again, which the pointer comparisons
// check.
TEST_F(ProfileImageSkinTest, LoadingShowsTheRingThenThePictureOrThePlaceholder) {
    // A fresh skin whose first state is "loading" has made no placeholder.
    auto* loading = new Image(stage.get());
    // This image shares the fixture's pending. The fixture's own image has no source in this test,
    // so the two requests cannot be mixed up.
    loading->setContentLoader([this](const QString&) {
        pending = std::make_shared<net::ContentLoaderInfo>();
        return net::ContentRequest{pending, true, false};
    });
    // The source goes in before the skin is attached, so that "loading" is the first state the
    // skin sees.
    loading->setSource(QStringLiteral("user/u1/profileimage?size=180&base64=true"));
    auto* fresh = new ProfileImageSkin;
    loading->setSkin(fresh);
    loading->setGeometry(0, 0, 90, 90);
    loading->show();
    settle();
    EXPECT_EQ(fresh->currentState(), QStringLiteral("loading"));
    EXPECT_EQ(fresh->imgPlaceholder(), nullptr);
    ASSERT_NE(fresh->progressIndicator(), nullptr);
    EXPECT_TRUE(fresh->progressIndicator()->isVisible());
    Range* ring = fresh->progressIndicator();

    // These bytes are no picture, so the load ends in "invalid" and the placeholder is made at
    // this point, for a width of 90.
    pending->loadBytes(QByteArray("truncated"));
    settle();
    EXPECT_EQ(fresh->currentState(), QStringLiteral("invalid"));
    ASSERT_NE(fresh->imgPlaceholder(), nullptr);
    EXPECT_TRUE(fresh->imgPlaceholder()->isVisible());
    EXPECT_EQ(fresh->imgPlaceholder()->source(), Icons::ProfilePlaceholder_90);
    EXPECT_FALSE(ring->isVisible());

    Image* placeholder = fresh->imgPlaceholder();
    // A new source after a failure starts a new request, so pending now points at a different load
    // from the one that failed.
    loading->setSource(QStringLiteral("user/u2/profileimage?size=180&base64=true"));
    settle();
    EXPECT_EQ(fresh->progressIndicator(), ring) << "the same ring comes back";
    pending->loadBytes(png(90));
    settle();
    EXPECT_EQ(fresh->currentState(), QStringLiteral("ready"));
    EXPECT_FALSE(placeholder->isVisible());
    EXPECT_FALSE(ring->isVisible());
    EXPECT_EQ(fresh->imageDisplay()->image().size(), QSize(90, 90));
    loading->clear();
    settle();
    EXPECT_EQ(fresh->imgPlaceholder(), placeholder) << "the same placeholder comes back";
}

TEST_F(ProfileImageSkinTest, ALatePictureOfAnEarlierSourceIsDropped) {
    image->setSource(QStringLiteral("user/first/profileimage"));
    // Keeps the first request alive, because the next setSource() overwrites pending.
    auto first = pending;
    image->setSource(QStringLiteral("user/second/profileimage"));
    // The late bytes are a valid picture on purpose. If they were accepted, the status would leave
    // "loading" and a bitmap of 20 by 20 would appear.
    first->loadBytes(png(20));
    settle();
    EXPECT_EQ(image->status(), QStringLiteral("loading"));
    EXPECT_TRUE(image->bitmapData().isNull());
    pending->loadBytes(png(30));
    EXPECT_EQ(image->bitmapData().size(), QSize(30, 30));
}

// ---- the loading ring ------------------------------------------------------------------------

TEST(ImageLoadingSkin, TheFractionIsTheShareOfTheRangeAndBadRangesDrawAnEmptyOrFullRing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value, minimum, maximum, fraction;
    };
    // For -50..50 the value 0 gives (0 + 50) / 100 = 0.5. Values outside the range are clamped,
    // 150 to 1 and -10 to 0. An empty or reversed range, a NaN in the value or the minimum, and an
    // infinite value give 0.
    const QList<Case> cases{
        {25, 0, 100, 0.25}, {100, 0, 100, 1},  {0, 0, 100, 0},     {0, -50, 50, 0.5}, {50, 0, 100, 0.5},
        {150, 0, 100, 1},   {-10, 0, 100, 0},  {5, 5, 5, 0},       {0, 0, 0, 0},      {nan, 0, 100, 0},
        {50, nan, 100, 0},  {50, 100, 0, 0},   {INFINITY, 0, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ImageLoadingSkin::fraction(c.value, c.minimum, c.maximum), c.fraction)
            << c.value << " in " << c.minimum << ".." << c.maximum;
}

TEST(ImageLoadingSkin, TheArcRunsClockwiseFromTwelveOClock) {
    Stage stage;
    stage.resize(200, 200);
    auto* range = new Range(&stage);
    auto* skin = new ImageLoadingSkin;
    range->setSkin(skin);
    range->setGeometry(0, 0, 36, 36);
    stage.show();
    range->setValue(25);
    skin->resize(36, 36);
    skin->validateNow();
    EXPECT_DOUBLE_EQ(skin->radius(), 15.5);
    EXPECT_EQ(skin->centre(), QPointF(18, 18));
    // A distance is compared, not equality, because a painter path approximates arcs with curves
    // and rounds.
    auto near = [](QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()) < 0.01; };
    // Resizing to the current size would change nothing, so the height goes to 35 and back to 36
    // to make the skin work out its arc for the new value.
    auto redraw = [&](double value) {
        range->setValue(value);
        skin->resize(36, 35);
        skin->resize(36, 36);
    };
    redraw(25);
    // The rim's top is the centre less the radius, 18 - 15.5 = 2.5. Its right and bottom lie at 18
    // + 15.5 = 33.5.
    EXPECT_TRUE(near(skin->arc().elementAt(0), QPointF(18, 2.5))) << "starts at twelve o'clock";
    EXPECT_TRUE(near(skin->arc().currentPosition(), QPointF(33.5, 18))) << "a quarter ends at three o'clock";
    redraw(100);
    EXPECT_TRUE(near(skin->arc().currentPosition(), QPointF(18, 2.5))) << "a full rim closes";
    redraw(0);
    EXPECT_TRUE(skin->arc().isEmpty()) << "nothing blue at 0";
    // With -50..50 the value 0 is halfway, so the arc must depend on the share of the range and
    // not on the bare value.
    range->setMinimum(-50);
    range->setMaximum(50);
    redraw(0);
    EXPECT_TRUE(near(skin->arc().currentPosition(), QPointF(18, 33.5))) << "half the rim, to six o'clock";
    // Raising the minimum first, to 10..50, keeps the range in order at each step until it closes
    // to 10..10.
    range->setMinimum(10);
    range->setMaximum(10);
    redraw(10);
    EXPECT_TRUE(skin->arc().isEmpty()) << "no range: an empty ring, no division by zero";
}

} // namespace
