/*
 * Checks how the button, button bar, panel and action bar skins look and react, by putting real
 * components on a Stage, sending them mouse events and reading back states, colours, alphas and
 * geometry. State colours and alphas are mostly read straight after an event, whereas layout
 * results are read after settle(). The button() helper builds a settled button with a given skin,
 * and press() and lift() bracket the time it is held down. An ArrayCollection on a test's stack
 * dies before TearDown deletes the bar, so those tests detach it with setDataProvider(nullptr) as
 * their last step.
 */
#include "platform/runtime/Clock.h"
#include "platform/ui/ActionBar.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/Button.h"
#include "platform/ui/ButtonBar.h"
#include "platform/ui/ButtonBarButton.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/RectGraphic.h"
#include "platform/ui/SkinnableContainer.h"
#include "platform/ui/Stage.h"
#include "skins/BraskActionBar.h"
#include "skins/BraskButtonSkin.h"
#include "skins/ButtonBarFirstButtonSkin.h"
#include "skins/ButtonBarLastButtonSkin.h"
#include "skins/ButtonBarMiddleButtonSkin.h"
#include "skins/ButtonBarSkin.h"
#include "skins/ButtonContainer.h"
#include "skins/CircularIconButtonSkin.h"
#include "skins/HorizontalIconButtonSkin.h"
#include "skins/IconButtonSkin.h"
#include "skins/ItemButtonSkin.h"
#include "skins/KeypadButtonSkin.h"
#include "skins/MainMenuItemSkin.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace platform;

namespace {

// Kept at namespace scope so that the factory below, a lambda without captures, can count its
// calls.
int ownFirstMade = 0;

// A bar skin that brings its own first segment.
class OwnFirst : public ::ButtonBarSkin {
protected:
    // The factory has to be in place before the base class runs, because the base makes only the
    // factories that are still missing. The check on firstButton gives a further subclass the same
    // right to set its own first.
    void createChildren() override {
        if (!firstButton) firstButton = [] {
            ++ownFirstMade;
            return new ButtonBarButton;
        };
        ::ButtonBarSkin::createChildren();
    }
};

// Gives each test an empty, shown stage of 750 by 1000. Components are created as its children, so
// resetting the stage deletes them.
class SkinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        stage = std::make_unique<Stage>();
        stage->resize(750, 1000);
        stage->show();
    }
    void TearDown() override {
        stage.reset();
        // Objects queued for deferred deletion would otherwise outlive the test, since no event
        // loop runs between tests.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void settle() {
        Clock::settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Builds a button in the order the checks rely on: label and icon first, then the skin, then
    // the size. An empty icon leaves the icon source unset.
    template <class SkinType>
    Button* button(const QString& label, const QString& icon = QString()) {
        auto* b = new Button(label, stage.get());
        if (!icon.isEmpty()) b->setIconSource(icon);
        b->setSkin(new SkinType);
        b->show();
        // Asked only after the skin is attached, so that the hint can take the skin's parts into
        // account.
        b->resize(b->sizeHint());
        settle();
        return b;
    }
    // Presses without releasing, so that a test can look at the "down" state. The point is in the
    // button's own coordinates, and each press needs its lift().
    static void press(Button* b, const QPoint& at) { QTest::mousePress(b, Qt::LeftButton, {}, at); }
    static void lift(Button* b, const QPoint& at) { QTest::mouseRelease(b, Qt::LeftButton, {}, at); }

    std::unique_ptr<Stage> stage;
};

// ---- button bars ------------------------------------------------------------------------------

TEST_F(SkinsTest, AButtonBarOverlapsItsSegmentsAndDimsWhileDisabled) {
    // Three items are the fewest that give a first, a middle and a last segment, each with its own
    // skin class.
    ArrayCollection items(QVariantList{QStringLiteral("All"), QStringLiteral("Missed"), QStringLiteral("Outgoing")});
    auto* bar = new ButtonBar(stage.get());
    bar->setSkin(new ::ButtonBarSkin);
    bar->setDataProvider(&items);
    bar->resize(600, 70);
    bar->show();
    settle();
    ASSERT_EQ(bar->buttonCount(), 3);
    EXPECT_TRUE(qobject_cast<ButtonBarFirstButtonSkin*>(bar->buttonAt(0)->skin()));
    EXPECT_TRUE(qobject_cast<ButtonBarMiddleButtonSkin*>(bar->buttonAt(1)->skin()));
    EXPECT_TRUE(qobject_cast<ButtonBarLastButtonSkin*>(bar->buttonAt(2)->skin()));
    // QRect::right() is left + width - 1, the last column inside the rectangle. A segment at 0
    // with a width of 201 has its right at 200, so a neighbour starting at 200 shares that one
    // column.
    EXPECT_EQ(bar->buttonAt(1)->geometry().left(), bar->buttonAt(0)->geometry().right()) << "one pixel of overlap";
    EXPECT_EQ(bar->buttonAt(0)->geometry().top(), 0);
    // The bar skin adds nothing around its data group, so both hints must agree.
    EXPECT_EQ(bar->skin()->sizeHint(), bar->buttonBarSkin()->dataGroup()->sizeHint());

    bar->setEnabled(false);
    // The dimming sits on the skin as a whole, so the segments need no disabled look of their own
    // for it. It is read without settle(), as it has to follow setEnabled() at once.
    EXPECT_EQ(bar->skin()->alpha(), 0.5);
    bar->setEnabled(true);
    EXPECT_EQ(bar->skin()->alpha(), 1.0);
    bar->setDataProvider(nullptr);
}

TEST_F(SkinsTest, ASelectedSegmentLooksPressedAndPressingItShowsItUp) {
    ArrayCollection items(QVariantList{QStringLiteral("Direct"), QStringLiteral("Hunt"), QStringLiteral("Ring all")});
    auto* bar = new ButtonBar(stage.get());
    bar->setSkin(new ::ButtonBarSkin);
    bar->setDataProvider(&items);
    bar->resize(600, 70);
    bar->show();
    bar->setSelectedIndex(1);
    settle();
    // Looks the skin up anew on each call and returns the name of the border graphic it shows at
    // that moment, so one lambda serves before, during and after a press.
    auto graphic = [&](int i) { return static_cast<ButtonBarButtonSkinBase*>(bar->buttonAt(i)->skin())->currentBorderSkin(); };
    EXPECT_EQ(graphic(0), QStringLiteral("ButtonBarFirstButton_up"));
    EXPECT_EQ(graphic(1), QStringLiteral("ButtonBarMiddleButton_down"));
    ButtonBarButton* selected = bar->buttonAt(1);
    // Selection and pressing swap the graphics: a selected segment rests on "down" and shows "up"
    // only while it is held.
    QTest::mousePress(selected, Qt::LeftButton, {}, selected->rect().center());
    EXPECT_EQ(graphic(1), QStringLiteral("ButtonBarMiddleButton_up")) << "pressed while selected";
    QTest::mouseRelease(selected, Qt::LeftButton, {}, selected->rect().center());
    EXPECT_EQ(graphic(1), QStringLiteral("ButtonBarMiddleButton_down"));
    // Labels: white on the selected segment, the bar's colour on the others, whether or not they
    // were ever pressed.
    bar->setStyle(QStringLiteral("color"), QColor(0x123456));
    // The colour was set on the bar after the segments existed, so it has to reach labels already
    // made. Segment 0 is clicked to show that a past press leaves no colour of its own behind on
    // the label.
    ButtonBarButton* first = bar->buttonAt(0);
    QTest::mousePress(first, Qt::LeftButton, {}, first->rect().center());
    QTest::mouseRelease(first, Qt::LeftButton, {}, first->rect().center());
    // The click on segment 0 can move the selection, so it is put back to 1 before the colours are
    // compared.
    bar->setSelectedIndex(1);
    settle();
    auto label = [&](int i) {
        return static_cast<ButtonBarButtonSkinBase*>(bar->buttonAt(i)->skin())->labelDisplay()->styleColor(QStringLiteral("color"));
    };
    EXPECT_EQ(label(0), QColor(0x123456)) << "pressed once";
    EXPECT_EQ(label(1), QColor(Qt::white));
    EXPECT_EQ(label(2), QColor(0x123456)) << "never pressed";
    bar->setDataProvider(nullptr);
}

TEST_F(SkinsTest, ASubclassOfTheBarSkinKeepsTheFactoriesItSetFirst) {
    ArrayCollection items(QVariantList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    auto* bar = new ButtonBar(stage.get());
    bar->setSkin(new OwnFirst);
    bar->setDataProvider(&items);
    // Three items need just one first segment, so the factory runs once. The count is already
    // right without settle(), as the segments are made when the data arrives.
    EXPECT_EQ(ownFirstMade, 1);
    // The factory returns a bare ButtonBarButton, so the first segment must lack the stock first
    // skin. If the base had replaced the factory, this cast would succeed.
    EXPECT_FALSE(qobject_cast<ButtonBarFirstButtonSkin*>(bar->buttonAt(0)->skin()));
    EXPECT_TRUE(qobject_cast<ButtonBarLastButtonSkin*>(bar->buttonAt(2)->skin())) << "the missing ones are made";
    bar->setDataProvider(nullptr);
}

// ---- icon buttons -----------------------------------------------------------------------------

TEST_F(SkinsTest, AnIconButtonWithoutALabelShowsTheIconAlone) {
    Button* b = button<HorizontalIconButtonSkin>(QString(), QStringLiteral(":/assets/icons/Dial_48.svg"));
    auto* skin = static_cast<HorizontalIconButtonSkin*>(b->skin());
    EXPECT_FALSE(skin->labelDisplay()->isVisible());
    // The icon's hint is raised to at least 21 in each direction. An icon hint of 10 by 40, for
    // example, would give 21 by 40.
    EXPECT_EQ(skin->sizeHint(), skin->iconDisplay()->sizeHint().expandedTo(QSize(21, 21)));
    b->setLabel(QStringLiteral("Call"));
    settle();
    EXPECT_TRUE(skin->labelDisplay()->isVisible());
    // Only a lower bound is checked, because the label's width depends on the font. Passing means
    // that icon, gap and some text are all counted.
    EXPECT_GT(skin->sizeHint().width(), skin->iconDisplay()->sizeHint().width() + HorizontalIconButtonSkin::GAP);
}

TEST_F(SkinsTest, IconButtonStatesDimTheIconAndGreyTheLabel) {
    Button* b = button<HorizontalIconButtonSkin>(QStringLiteral("Speaker"), QStringLiteral(":/assets/icons/Speaker_64.svg"));
    auto* skin = static_cast<HorizontalIconButtonSkin*>(b->skin());
    press(b, b->rect().center());
    EXPECT_EQ(skin->currentState(), QStringLiteral("down"));
    EXPECT_DOUBLE_EQ(skin->iconDisplay()->alpha(), 0.85);
    EXPECT_EQ(skin->labelDisplay()->styleColor(QStringLiteral("color")), QColor(0xB0B2B4));
    lift(b, b->rect().center());
    EXPECT_DOUBLE_EQ(skin->iconDisplay()->alpha(), 1.0);
    // Checks only that the grey is gone, without fixing what the normal label colour is.
    EXPECT_NE(skin->labelDisplay()->styleColor(QStringLiteral("color")), QColor(0xB0B2B4));
    b->setEnabled(false);
    EXPECT_DOUBLE_EQ(skin->alpha(), 0.5);
    // The skin and its icon are dimmed separately and the alphas multiply, 0.5 * 0.5 = 0.25, so
    // the icon ends up fainter than the label.
    EXPECT_DOUBLE_EQ(skin->iconDisplay()->alpha(), 0.5) << "a quarter in all with the skin's half";
}

TEST_F(SkinsTest, ACircularIconButtonDrawsARingThirtyWideAroundItsIcon) {
    Button* b = button<CircularIconButtonSkin>(QStringLiteral("Mute"), QStringLiteral(":/assets/icons/Mute_64.svg"));
    auto* skin = static_cast<CircularIconButtonSkin*>(b->skin());
    // The numbers below rest on a 64 pixel icon, so a different size stops the test here. The
    // ring's box is 64 + 2 * 30 = 124 wide.
    ASSERT_EQ(skin->iconDisplay()->image().width(), 64);
    EXPECT_EQ(skin->circle().size(), QSize(124, 124));
    EXPECT_EQ(skin->iconDisplay()->geometry().top() - skin->circle().top(), 30);
    EXPECT_EQ(skin->circle().center().x(), skin->iconDisplay()->geometry().center().x());
    press(b, b->rect().center());
    EXPECT_DOUBLE_EQ(skin->iconDisplay()->alpha(), 0.85);
    // The horizontal skin greys its label on a press, but this one dims only the icon.
    EXPECT_NE(skin->labelDisplay()->styleColor(QStringLiteral("color")), QColor(0xB0B2B4)) << "label unchanged";
    lift(b, b->rect().center());
}

TEST_F(SkinsTest, AnItemButtonLooksLikeASettingsRow) {
    Button* grey = new Button(QStringLiteral("Outside numbers"), stage.get());
    grey->setStyle(QStringLiteral("color"), QColor(0x555555));
    auto* skin = new ItemButtonSkin;
    // Checked before setSkin(), since a skin that has no button yet reports "disabled".
    EXPECT_EQ(skin->currentState(), QStringLiteral("disabled"));
    EXPECT_EQ(skin->styleName(), QStringLiteral("itemRow"));
    grey->setSkin(skin);
    grey->resize(600, 90);
    grey->show();
    settle();
    // The colour was set on the row before the skin was attached, and the label has to pick it up
    // all the same.
    EXPECT_EQ(skin->labelDisplay()->styleColor(QStringLiteral("color")), QColor(0x555555));
    EXPECT_FALSE(skin->chevron()->image().isNull());
    press(grey, grey->rect().center());
    // The press shows in the row's background, which has to return to white on release.
    EXPECT_EQ(skin->background()->fillColor(), QColor(0xE0E2E4));
    lift(grey, grey->rect().center());
    EXPECT_EQ(skin->background()->fillColor(), QColor(Qt::white));

    // White leaves the label its own colour: it goes on following the row's.
    Button* white = new Button(QStringLiteral("About"), stage.get());
    white->setStyle(QStringLiteral("color"), QColor(0xFFFFFF));
    auto* own = new ItemButtonSkin;
    white->setSkin(own);
    // Changed only after the skin is attached. Had the skin fixed white on the label at that
    // moment, the new colour could not get through.
    white->setStyle(QStringLiteral("color"), QColor(0x224466));
    EXPECT_EQ(own->labelDisplay()->styleColor(QStringLiteral("color")), QColor(0x224466));
}

TEST_F(SkinsTest, APressedMainMenuEntryDimsItsIconAndGreysItsText) {
    Button* b = button<MainMenuItemSkin>(QStringLiteral("Settings"), QStringLiteral(":/assets/icons/Office_36.svg"));
    auto* skin = static_cast<MainMenuItemSkin*>(b->skin());
    press(b, b->rect().center());
    // A menu entry dims its icon to 0.75, further than the 0.85 of the icon button skins, but
    // shares their label grey.
    EXPECT_DOUBLE_EQ(skin->iconDisplay()->alpha(), 0.75);
    EXPECT_EQ(skin->labelDisplay()->styleColor(QStringLiteral("color")), QColor(0xB0B2B4));
    lift(b, b->rect().center());
}

// ---- containers -------------------------------------------------------------------------------

TEST_F(SkinsTest, APressablePanelTurnsLightBlueWhilePressed) {
    // The panel is no Button, so the "down" and "normal" states checked here have to come from its
    // skin's handling of the mouse.
    auto* panel = new SkinnableContainer(stage.get());
    auto* skin = new ButtonContainer;
    panel->setSkin(skin);
    panel->addElement(new Label(QStringLiteral("Presence: Free")));
    panel->resize(500, 120);
    panel->show();
    settle();
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(skin->currentState(), QStringLiteral("down"));
    EXPECT_EQ(skin->background()->fillColor(), QColor(0xE5F5FC));
    // The point is relative to the panel, which is only 500 by 120. A release out there must still
    // end the press, or the panel would stay blue.
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(700, 900));  // lifted outside the panel
    EXPECT_EQ(skin->currentState(), QStringLiteral("normal"));
    EXPECT_EQ(skin->background()->fillColor(), QColor(Qt::white));
}

// ---- flat, keypad and icon buttons, action bar -------------------------------------------------

TEST_F(SkinsTest, AFlatButtonFollowsItsStateColoursAndDefaultPaddings) {
    Button* b = button<BraskButtonSkin>(QStringLiteral("Save"));
    auto* skin = static_cast<BraskButtonSkin*>(b->skin());
    const QSize label = skin->labelDisplay()->sizeHint();
    // The left and right paddings add 15 + 15 = 30 to the label's width, the top and bottom ones
    // 12 + 12 = 24 to its height.
    EXPECT_EQ(skin->sizeHint(), QSize(label.width() + 30, label.height() + 24)) << "paddings 12, 15, 12, 15";
    // stateFill() is static and takes the state's name, so "over" can be checked without moving a
    // mouse.
    EXPECT_EQ(BraskButtonSkin::stateFill(QStringLiteral("up")), QColor(0xCCCCCC));
    EXPECT_EQ(BraskButtonSkin::stateFill(QStringLiteral("over")), QColor(0xDDDDDD));
    EXPECT_EQ(BraskButtonSkin::stateFill(QStringLiteral("down")), QColor(0xBBBBBB));
    b->setEnabled(false);
    EXPECT_EQ(skin->currentState(), QStringLiteral("disabled"));
    EXPECT_DOUBLE_EQ(skin->alpha(), 0.5);
    EXPECT_EQ(BraskButtonSkin::stateFill(skin->currentState()), QColor(0xEEEEEE));
    b->setStyle(QStringLiteral("cornerRadius"), 12);
    b->setStyle(QStringLiteral("color"), QColor(0x123456));
    skin->validateNow();
    // The extra pixel makes this a real size change, since a resize to the same size does nothing.
    // The skin thus gets laid out with the new styles before they are read.
    b->resize(b->width() + 1, b->height());
    EXPECT_EQ(skin->cornerRadius(), 12);
    EXPECT_EQ(skin->labelDisplay()->getStyle(QStringLiteral("color")), QVariant(QColor(0x123456)));
}

TEST_F(SkinsTest, AKeypadKeyShowsWhatALongPressDialsInUpperCaseAtHalfSize) {
    Button* two = new Button(QStringLiteral("2"), stage.get());
    // The tool tip is where the skin gets its second label: "abc" is shown as "ABC", at half of
    // the key's font size, 48 / 2 = 24.
    two->setToolTip(QStringLiteral("abc"));
    two->setStyle(QStringLiteral("fontSize"), 48);
    auto* skin = new KeypadButtonSkin;
    two->setSkin(skin);
    two->resize(200, 140);
    two->show();
    settle();
    EXPECT_TRUE(skin->secondaryLabelDisplay()->isVisible());
    EXPECT_EQ(skin->secondaryLabelDisplay()->text(), QStringLiteral("ABC"));
    EXPECT_EQ(skin->secondaryLabelDisplay()->styleNumber(QStringLiteral("fontSize")), 24);

    // A key without a tool tip has nothing for the second label to show, so it is hidden.
    Button* one = new Button(QStringLiteral("1"), stage.get());
    auto* plain = new KeypadButtonSkin;
    one->setSkin(plain);
    one->resize(200, 140);
    one->show();
    settle();
    EXPECT_FALSE(plain->secondaryLabelDisplay()->isVisible());
}

TEST_F(SkinsTest, AnIconButtonReactsToTouchesInItsMarginOnly) {
    auto* b = new Button(QString(), stage.get());
    b->setIconSource(QStringLiteral(":/assets/icons/Dialpad_48.svg"));
    b->setSkin(new IconButtonSkin);
    // Moved off the corner so that there is stage to the left of the button for the click that
    // must miss.
    b->move(100, 100);
    b->resize(b->sizeHint());
    b->show();
    settle();
    int clicks = 0;
    b->addEventListener(MouseEvent::CLICK, [&](Event&) { ++clicks; });
    auto* skin = static_cast<IconButtonSkin*>(b->skin());
    EXPECT_FALSE(skin->labelDisplay()->isVisible());
    const QRect icon = skin->iconDisplay()->geometry();
    // The icon's offset inside the button is the touch margin, 30 at the left and 20 at the top.
    EXPECT_EQ(icon.left(), 30);
    EXPECT_EQ(icon.top(), 20);
    // This is x = 30 - 25 = 5, still inside the button although it is off the icon.
    const QPoint inMargin(icon.left() - 25, icon.center().y());
    QTest::mouseClick(b, Qt::LeftButton, {}, inMargin);
    EXPECT_EQ(clicks, 1) << "25 to the left of the content still presses it";
    // Here x = 30 - 35 = -5 in the button, which is 95 on the stage. QTest delivers an event to
    // the widget it is given, so this click goes to the stage, not to the button.
    const QPoint outside = b->mapTo(stage.get(), QPoint(icon.left() - 35, icon.center().y()));
    QTest::mouseClick(stage.get(), Qt::LeftButton, {}, outside);
    EXPECT_EQ(clicks, 1) << "35 away does not";
}

TEST_F(SkinsTest, TheActionBarHasNoBorderAndTheDesignDensitySizes) {
    // The pairs are set per density and not scaled from one another: 90 * 240 / 320 would be 67.5,
    // yet 240 gives 72.
    EXPECT_EQ(BraskActionBar::sizesForDensity(320), qMakePair(90, 26));
    EXPECT_EQ(BraskActionBar::sizesForDensity(240), qMakePair(72, 20));
    EXPECT_EQ(BraskActionBar::sizesForDensity(160), qMakePair(48, 13));
    auto* bar = new ActionBar(stage.get());
    auto* skin = new BraskActionBar;
    bar->setSkin(skin);
    // Only the two buttons are passed in, so the gap read below belongs to the layout that holds
    // them.
    bar->setContent(nullptr, {}, {new Button(QStringLiteral("A")), new Button(QStringLiteral("B"))});
    bar->resize(750, 90);
    bar->show();
    settle();
    // The hint equals the first number of the pair for 320, so any border added to the height
    // would show up here.
    EXPECT_EQ(skin->sizeHint().height(), 90) << "no border, no shadow";
    EXPECT_EQ(skin->actionGroupLayout()->gap(), 30);
}

} // namespace
