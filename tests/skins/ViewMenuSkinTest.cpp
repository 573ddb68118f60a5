/*
 * Checks the width rule of the menu panel on its own, then drives a menu and its skin on a stage
 * with calls and mouse events. What is checked is the result of a state change: the skin's state
 * name, which parts are visible and how far the navigator has moved. The panel and the mask are
 * clicked directly, so the stage has to be shown first.
 */
#include "platform/runtime/Clock.h"
#include "platform/ui/Stage.h"
#include "platform/ui/TabbedViewNavigator.h"
#include "platform/ui/ViewMenu.h"
#include "skins/BraskViewMenuSkin.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace platform;

namespace {

// 85 percent of 600 is 510, which is under the limit. For 750 it is 637.5 and for 1080 it is 918,
// so both are cut to 600. A second argument of 480 brings the result for 1080 down to 400.
TEST(BraskViewMenuSkin, ThePanelIsEightyFivePercentWideAtMostSixHundred) {
    EXPECT_EQ(BraskViewMenuSkin::menuWidthFor(1080), 600);
    EXPECT_EQ(BraskViewMenuSkin::menuWidthFor(600), 510);
    EXPECT_EQ(BraskViewMenuSkin::menuWidthFor(750), 600);
    EXPECT_EQ(BraskViewMenuSkin::menuWidthFor(1080, 480), 400);
}

TEST(BraskViewMenuSkin, OpeningShiftsTheNavigatorAndTheMaskCloses) {
    Stage stage;
    stage.resize(600, 1000);
    auto* navigator = new TabbedViewNavigator(&stage);
    navigator->setGeometry(0, 0, 600, 1000);
    auto* menu = new ViewMenu(&stage);
    auto* skin = new BraskViewMenuSkin;
    skin->setNavigator(navigator, 600);
    menu->setSkin(skin);
    menu->setGeometry(0, 0, 600, 1000);
    stage.show();
    EXPECT_EQ(skin->currentState(), QStringLiteral("closed"));
    EXPECT_FALSE(skin->chromeColorEnabled());
    bool flag = false;
    // Plays the application's part: it keeps the flag and passes the value on to the menu. Opening
    // by request and closing by the mask both come through here.
    menu->setViewMenuOpen = [&](bool open) {
        flag = open;
        menu->setOpen(open);
    };
    menu->requestOpen(true);
    EXPECT_EQ(skin->currentState(), QStringLiteral("normal"));
    EXPECT_EQ(navigator->x(), 510);
    EXPECT_TRUE(skin->chromeGroup()->isVisible());
    EXPECT_TRUE(skin->modalMask()->isVisible());
    EXPECT_EQ(skin->sizeHint().height(), 200);

    // The panel covers x from 0 to 509, so 550 lies in the strip to its right where only the mask
    // can be hit.
    QTest::mouseClick(skin->modalMask(), Qt::LeftButton, {}, QPoint(550, 500));
    EXPECT_FALSE(flag) << "a tap on the mask closes through the application's flag";
    EXPECT_EQ(navigator->x(), 0);
    EXPECT_FALSE(skin->chromeGroup()->isVisible());

    menu->setLandscape(true);
    // Calls the menu directly, without the handler above, so flag plays no part from here on.
    menu->setOpen(true);
    EXPECT_EQ(skin->currentState(), QStringLiteral("normalAndLandscape"));
    EXPECT_EQ(navigator->x(), 0) << "the landscape states do not move it";
    menu->setLandscape(false);
    // The menu has not been closed since the landscape check, so this also shows that being
    // disabled wins over being open.
    menu->setEnabled(false);
    EXPECT_EQ(skin->currentState(), QStringLiteral("disabled"));
    EXPECT_DOUBLE_EQ(skin->alpha(), 0.5);
}

TEST(BraskViewMenuSkin, SwipesOnThePanelOpenAndClose) {
    Stage stage;
    stage.resize(600, 1000);
    auto* menu = new ViewMenu(&stage);
    auto* skin = new BraskViewMenuSkin;
    menu->setSkin(skin);
    menu->setGeometry(0, 0, 600, 1000);
    stage.show();
    menu->setOpen(true);
    // The pointer goes 300 pixels to the left and only 10 down, a clearly sideways swipe. The test
    // sends no move event, just the press and the release.
    QTest::mousePress(skin->chromeGroup(), Qt::LeftButton, {}, QPoint(400, 300));
    QTest::mouseRelease(skin->chromeGroup(), Qt::LeftButton, {}, QPoint(100, 310));
    EXPECT_FALSE(menu->isOpen()) << "to the left closes";
    // Closing hides the panel, so it is shown by hand to take the second swipe.
    skin->chromeGroup()->show();
    QTest::mousePress(skin->chromeGroup(), Qt::LeftButton, {}, QPoint(100, 300));
    QTest::mouseRelease(skin->chromeGroup(), Qt::LeftButton, {}, QPoint(400, 290));
    EXPECT_TRUE(menu->isOpen()) << "to the right opens";
}

} // namespace
