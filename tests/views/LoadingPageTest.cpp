/*
 * Checks the startup page's timed hand-over to the homepage, the placing of its splash image, and
 * the badges on the tab icons. The timing tests move the clock with advance() instead of waiting,
 * so they can stop just before and just after the moment in question. Screen and platform settings
 * are global, so the fixture puts them back after each test.
 */
#include "ShellFixture.h"

#include "platform/runtime/Capabilities.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/Label.h"
#include "views/LoadingPage.h"
#include "components/NotificationIcon.h"

class LoadingPageTest : public ShellFixture {
protected:
    // The shell is taken down first, so the restored values do not reach a page that is still
    // showing.
    void TearDown() override {
        ShellFixture::TearDown();
        platform::Capabilities::setScreen({750, 1334}, 320);
        platform::PlatformProfile::set(platform::PlatformProfile::Kind::Android);
    }
    void showStartupTab() {
        tabbed()->setSelectedIndex(Main::TAB_STARTUP);
        settle();
    }
    // Null as soon as another view is active, which is why tests assert on it after selecting the
    // tab.
    LoadingPage* page() const { return qobject_cast<LoadingPage*>(active()); }
};

// 990 ms is still too early, and 20 ms more makes 1010, just past the second.
TEST_F(LoadingPageTest, HandsOverToTheHomepageTabAfterASecond) {
    showStartupTab();
    ASSERT_NE(page(), nullptr);
    EXPECT_FALSE(page()->actionBarVisible());
    EXPECT_FALSE(page()->tabBarVisible());
    advance(990);
    EXPECT_EQ(selected(), Main::TAB_STARTUP);
    advance(20);
    EXPECT_EQ(selected(), Main::TAB_HOMEPAGE);
}

TEST_F(LoadingPageTest, NoHandOverWhileTheCallScreenIsUpOrOnceThePageIsGone) {
    showStartupTab();
    main->callScreenLoaded = true;
    advance(2000);
    EXPECT_EQ(selected(), Main::TAB_STARTUP);
    main->callScreenLoaded = false;

    main->showHomepageTab();
    settle();
    // The page is left 500 ms into its second. The 2000 ms that follow go well past the remaining
    // half, so a timer still running would pull the selection away from the contacts.
    showStartupTab();
    advance(500);
    main->showContactsTab();
    settle();
    advance(2000);
    EXPECT_EQ(selected(), Main::TAB_CONTACTS);
}

// Sizes scale by 320 / density: at 480 the width is 750 * 2/3 = 500. For a 1500 high screen the
// difference to the page is 1334 - 1500 = -166; Android moves the image by half of it, -83, and
// iOS by all of it.
TEST_F(LoadingPageTest, TheImageCoversTheScreenInDesignPixels) {
    const struct {
        int density;
        QSize resolution;
        platform::PlatformProfile::Kind platform;
        QRectF expected;
    } cases[] = {
        {320, {750, 1334}, platform::PlatformProfile::Kind::Android, {0, 0, 750, 1334}},
        // Shorter than the page: the picture moves down by half the difference.
        {480, {750, 1334}, platform::PlatformProfile::Kind::Android, {0, (1334 - 1334 * 2.0 / 3) / 2, 500, 1334 * 2.0 / 3}},
        {320, {750, 1500}, platform::PlatformProfile::Kind::Android, {0, -83, 750, 1500}},
        {320, {750, 1500}, platform::PlatformProfile::Kind::IOS, {0, -166, 750, 1500}},
    };
    for (const auto& c : cases) {
        platform::Capabilities::setScreen(c.resolution, c.density);
        platform::PlatformProfile::set(c.platform);
        // Leaving for the homepage first makes the startup tab appear anew under the settings of
        // this round.
        main->showHomepageTab();
        settle();
        showStartupTab();
        ASSERT_NE(page(), nullptr);
        EXPECT_EQ(page()->height(), 1334);
        const QRectF g = page()->splashGeometry();
        EXPECT_NEAR(g.x(), c.expected.x(), 0.01) << c.density;
        EXPECT_NEAR(g.y(), c.expected.y(), 0.01) << c.density;
        EXPECT_NEAR(g.width(), c.expected.width(), 0.01) << c.density;
        EXPECT_NEAR(g.height(), c.expected.height(), 0.01) << c.density;
        EXPECT_TRUE(page()->imgSplashScreen()->hasImage());
    }
}

// A long badge number sits at the image's top right corner and grows away from the image.
TEST_F(LoadingPageTest, BadgeMarksStayAtTheIconsTopRightCornerWhateverTheirLength) {
    main->tabHistory()->setBadge(3);
    main->tabChat()->setBadge(12);
    main->tabVoicemail()->setBadge(150);
    settle();
    // The badges run from one digit to three, so each mark must be at least as wide as the one
    // before.
    int previousWidth = 0;
    for (NotificationViewNavigator* tab : {main->tabHistory(), main->tabChat(), main->tabVoicemail()}) {
        NotificationIcon* icon = tab->tabIcon();
        ASSERT_NE(icon, nullptr);
        ASSERT_TRUE(icon->grpNotification()->isVisible());
        const QRect image = icon->iconDisplay()->geometry();
        const QRect mark = icon->grpNotification()->geometry();
        // The mark covers no more of the image than its top right corner.
        const QRect covered = image.intersected(mark);
        EXPECT_LE(covered.width(), NotificationIcon::MARK_OVERLAP) << icon->badgeText().toStdString();
        EXPECT_LE(covered.height(), NotificationIcon::MARK_HEIGHT);
        // QRect::right() is the last pixel inside the rectangle, hence the width less one.
        EXPECT_LE(mark.right(), icon->width() - 1);
        EXPECT_GE(mark.width(), previousWidth) << "sized to its text";
        EXPECT_GE(mark.width(), icon->badgeLabel()->sizeHint().width() - 2);
        previousWidth = mark.width();
    }
    // Leaving the history clears its badge on the icon at once.
    main->showHomepageTab();
    settle();
    // The history has to be opened and left again for its badge to go; the chat was not visited
    // and keeps its own.
    tabbed()->tabBar()->tapButton(Main::TAB_HISTORY);
    settle();
    tabbed()->tabBar()->tapButton(Main::TAB_HOMEPAGE);
    settle();
    EXPECT_FALSE(main->tabHistory()->tabIcon()->grpNotification()->isVisible());
    EXPECT_TRUE(main->tabChat()->tabIcon()->grpNotification()->isVisible());
}
