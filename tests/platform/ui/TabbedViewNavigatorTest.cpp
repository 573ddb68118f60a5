/*
 * Builds a TabbedViewNavigator with four tabs on a stage and checks its selection, events, tab
 * bar, screen lifetime and slides. Time moves by hand: a navigation call changes the stack at
 * once, and the screens follow when the clock settles. Screens append their data and event name to
 * one shared journal, which the fixture empties after start-up, so a test compares exactly the
 * events it caused. Geometry and picture checks read the laid-out widgets directly, and the last
 * suite repeats the picture check for two slide types.
 */
#include "UiTestSupport.h"
#include "platform/runtime/Clock.h"
#include "platform/ui/ButtonBar.h"
#include "platform/ui/ButtonBarButton.h"
#include "platform/ui/ButtonBarHorizontalLayout.h"
#include "platform/ui/ButtonBarSkin.h"
#include "platform/ui/IndexChangeEvent.h"
#include "platform/ui/Stage.h"
#include "platform/ui/TabbedViewNavigator.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewNavigator.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace platform;

namespace {

// One list for the whole program run, so it carries over from test to test until SetUp clears it.
QStringList& journal() {
    static QStringList j;
    return j;
}

class TabScreen : public View {
    Q_OBJECT
public:
    // The constructor gets no data, so the listener reads data() when the event arrives. It copies
    // the event name, because the loop variable refers into a list that is gone once the loop
    // ends.
    TabScreen() {
        for (const QString& type : {View::VIEW_ACTIVATE, View::VIEW_DEACTIVATE, UIComponent::REMOVED_FROM_STAGE})
            addEventListener(type, [this, type](Event&) { journal().append(data().toString() + u':' + type); });
    }
};

class FullScreen : public TabScreen {
    Q_OBJECT
public:
    // Hides the tab bar through the screen's own property, which the tab navigator has to pick up
    // when this screen becomes the active one.
    FullScreen() { setTabBarVisible(false); }
};

// A screen painted in one colour, to see where a transition draws it.
class ColourScreen : public View {
    Q_OBJECT
protected:
    // The data is the colour itself, so a screen made with "#ff0000" fills its whole area with
    // red.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(data().toString())); }
};

class TabbedViewNavigatorTest : public ::testing::Test {
protected:
    // The tabs get their first views before the stage is shown. Settling then makes the screen of
    // tab 0, and the second clear drops what it wrote, so that a test's journal starts empty.
    void SetUp() override {
        journal().clear();
        stage = std::make_unique<Stage>();
        tabs = new TabbedViewNavigator;
        stage->setContent(tabs);
        for (int i = 0; i < 4; ++i) {
            auto* nav = new ViewNavigator;
            nav->setLabel(QStringLiteral("Tab %1").arg(i));
            nav->setFirstView(ViewClass::of<TabScreen>(), QStringLiteral("root%1").arg(i));
            tabs->addNavigator(nav);
        }
        stage->show();
        Clock::settle();
        journal().clear();
    }
    // No event loop runs between tests. Objects that wait for a deferred delete after the stage is
    // gone are therefore deleted here by asking for that event type, or they would live on into
    // the next test.
    void TearDown() override {
        stage.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The order matters: settling commits the navigation, which hands the left screen over to a
    // deferred delete, and the second call carries that delete out. Swapped, the old screen would
    // outlive the turn.
    static void nextTurn() {
        Clock::settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<Stage> stage;
    TabbedViewNavigator* tabs = nullptr;
};

// A tab that has not been selected has a stack of length 1 and yet no active view: its first view
// is recorded, and the screen itself is made when the tab is shown.
TEST_F(TabbedViewNavigatorTest, OnlyTheSelectedTabHasAScreen) {
    EXPECT_EQ(tabs->selectedIndex(), 0);
    ASSERT_NE(tabs->activeView(), nullptr);
    EXPECT_EQ(tabs->activeView()->data().toString(), QStringLiteral("root0"));
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(tabs->navigatorAt(i)->activeView(), nullptr);
        EXPECT_EQ(tabs->navigatorAt(i)->length(), 1);
    }
    EXPECT_EQ(tabs->tabBar()->buttonCount(), 4);
    EXPECT_EQ(tabs->tabBar()->buttonAt(2)->label(), QStringLiteral("Tab 2"));
    EXPECT_TRUE(tabs->tabBar()->buttonAt(0)->isSelected());
}

// The "active=0" in the first message shows that selectedIndex() still gives the old tab while the
// changing event is raised, which is what lets a listener refuse the change.
TEST_F(TabbedViewNavigatorTest, ChangingTabsRaisesChangingThenChangeAndSwapsTheScreens) {
    QStringList heard;
    tabs->addEventListener(IndexChangeEvent::CHANGING, [&](Event& e) {
        auto& c = static_cast<IndexChangeEvent&>(e);
        heard << QStringLiteral("changing %1>%2 active=%3").arg(c.oldIndex()).arg(c.newIndex()).arg(tabs->selectedIndex());
    });
    tabs->addEventListener(IndexChangeEvent::CHANGE, [&](Event& e) {
        auto& c = static_cast<IndexChangeEvent&>(e);
        heard << QStringLiteral("change %1>%2").arg(c.oldIndex()).arg(c.newIndex());
    });
    // A tap on the tab bar goes through the same events as a change from code.
    tabs->tabBar()->tapButton(2);
    // Checked before any turn: both events and the button states are complete when the tap
    // returns, while the journal of the screens is compared after nextTurn().
    EXPECT_EQ(heard, (QStringList{"changing 0>2 active=0", "change 0>2"}));
    EXPECT_EQ(tabs->selectedIndex(), 2);
    EXPECT_TRUE(tabs->tabBar()->buttonAt(2)->isSelected());
    EXPECT_FALSE(tabs->tabBar()->buttonAt(0)->isSelected());
    nextTurn();
    EXPECT_EQ(journal(), (QStringList{"root0:viewDeactivate", "root0:removedFromStage", "root2:viewActivate"}));
    EXPECT_EQ(tabs->navigatorAt(0)->activeView(), nullptr);
    EXPECT_EQ(tabs->activeView()->data().toString(), QStringLiteral("root2"));

    heard.clear();
    EXPECT_TRUE(tabs->setSelectedIndex(1));
    EXPECT_FALSE(tabs->setSelectedIndex(1)) << "selecting the selected tab changes nothing";
    // The valid indexes are 0 to 3, so 9 is refused. The list below holds a single pair of events,
    // which shows that neither refused call raised one.
    EXPECT_FALSE(tabs->setSelectedIndex(9));
    EXPECT_EQ(heard, (QStringList{"changing 2>1 active=2", "change 2>1"}));
}

// Both ways of changing are tried against the refusal: the tap and the call from code. The tap
// must also leave the button states alone, with button 0 selected and button 3 not.
TEST_F(TabbedViewNavigatorTest, RefusedChangeKeepsTheTabAndItsScreen) {
    int changes = 0;
    tabs->addEventListener(IndexChangeEvent::CHANGING, [&](Event& e) {
        auto& c = static_cast<IndexChangeEvent&>(e);
        if (c.newIndex() == 3) c.preventDefault();
    });
    tabs->addEventListener(IndexChangeEvent::CHANGE, [&](Event&) { ++changes; });
    View* before = tabs->activeView();
    tabs->tabBar()->tapButton(3);
    EXPECT_FALSE(tabs->setSelectedIndex(3));
    nextTurn();
    EXPECT_EQ(tabs->selectedIndex(), 0);
    // The same pointer as before, so the screen was kept and not replaced by a new one with equal
    // data.
    EXPECT_EQ(tabs->activeView(), before);
    EXPECT_TRUE(tabs->tabBar()->buttonAt(0)->isSelected());
    EXPECT_FALSE(tabs->tabBar()->buttonAt(3)->isSelected());
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(journal().isEmpty());
}

// The stack of tab 0 goes from root0, card to root0, other while tab 1 is shown. The turn after
// the pop and push must still make no screen; coming back makes the top one.
TEST_F(TabbedViewNavigatorTest, ALeftTabKeepsItsStackAndRemakesItsTopScreen) {
    ViewNavigator* first = tabs->navigatorAt(0);
    first->pushView(ViewClass::of<TabScreen>(), QStringLiteral("card"), {}, ViewTransition::none());
    nextTurn();
    tabs->setSelectedIndex(1);
    nextTurn();
    EXPECT_EQ(first->length(), 2);
    EXPECT_EQ(first->activeView(), nullptr);
    // Navigation on a tab that is not shown changes its stack only.
    first->popView(ViewTransition::none());
    first->pushView(ViewClass::of<TabScreen>(), QStringLiteral("other"), {}, ViewTransition::none());
    nextTurn();
    EXPECT_EQ(first->activeView(), nullptr);
    journal().clear();
    tabs->setSelectedIndex(0);
    nextTurn();
    EXPECT_EQ(tabs->activeView()->data().toString(), QStringLiteral("other"));
    EXPECT_EQ(journal(), (QStringList{"root1:viewDeactivate", "root1:removedFromStage", "other:viewActivate"}));
}

// The button is fetched once and read after each setter without a turn in between, so the values
// must reach the existing button directly. The icon path is compared as text and needs no real
// file.
TEST_F(TabbedViewNavigatorTest, BadgesReachTheTabButtonsAtOnce) {
    ButtonBarButton* history = tabs->tabBar()->buttonAt(2);
    EXPECT_EQ(history->badge(), 0);
    tabs->navigatorAt(2)->setBadge(7);
    EXPECT_EQ(history->badge(), 7);
    tabs->navigatorAt(2)->setLabel(QStringLiteral("History"));
    EXPECT_EQ(history->label(), QStringLiteral("History"));
    tabs->navigatorAt(2)->setIconSource(QStringLiteral(":/no/such/icon.png"));
    EXPECT_EQ(history->iconSource(), QStringLiteral(":/no/such/icon.png"));

    // The badge is drawn: a button with a badge differs from the same button without one.
    history->resize(200, 90);
    // Both pictures are taken at the size set just above. Images of different sizes would compare
    // unequal whatever was drawn.
    const QImage with = history->grab().toImage();
    tabs->navigatorAt(2)->setBadge(0);
    const QImage without = history->grab().toImage();
    EXPECT_NE(with, without);
}

// As an application hides the buttons of tabs it reaches only by its own navigation.
class HidingLayout : public ButtonBarHorizontalLayout {
public:
    QList<int> hidden;

protected:
    // The entries of hidden are button indexes and must be below the number of buttons, since at()
    // accepts nothing else. The test fills the list before it hands the layout to the skin.
    void prepareLayout() override {
        const QList<ButtonBarButton*> all = buttons();
        for (int i : hidden) all.at(i)->setIncludeInLayout(false);
    }
};

TEST_F(TabbedViewNavigatorTest, ButtonsTakenOutOfTheLayoutGetNoPlace) {
    auto* layout = new HidingLayout;
    layout->hidden = {1, 3};
    tabs->tabBar()->buttonBarSkin()->setDataGroupLayout(layout);
    // Runs the layout now, so the geometry can be read without waiting for a turn.
    tabs->tabBar()->buttonBarSkin()->dataGroup()->layout()->activate();
    ButtonBar* bar = tabs->tabBar();
    const int w = bar->width();
    // The two remaining buttons share the width: on a bar 400 wide, button 0 would cover 0 to 199
    // and button 2 would start at 200, with no gap left for button 1.
    EXPECT_EQ(bar->buttonAt(0)->geometry(), QRect(0, 0, w / 2, bar->height()));
    EXPECT_EQ(bar->buttonAt(2)->geometry().left(), w / 2);
    EXPECT_EQ(bar->buttonAt(2)->geometry().width(), w / 2);
    EXPECT_TRUE(bar->buttonAt(1)->geometry().isEmpty());
    EXPECT_TRUE(bar->buttonAt(3)->geometry().isEmpty());
    EXPECT_EQ(bar->buttonCount(), 4);
    // Hidden buttons still exist for their tabs; only the layout leaves them out.
    EXPECT_TRUE(tabs->setSelectedIndex(3));
}

TEST_F(TabbedViewNavigatorTest, AtRestTheTabBarAsksForNoFurtherLayout) {
    // Each turn of a loop that lays out again would ask for one more pass.
    LayoutRequestCounter counter;
    for (int turn = 0; turn < 50; ++turn) nextTurn();
    EXPECT_EQ(counter.count, 0);
    // A tab more makes its passes, then the bar is at rest again.
    auto* nav = new ViewNavigator;
    nav->setLabel(QStringLiteral("Tab 4"));
    nav->setFirstView(ViewClass::of<TabScreen>(), QStringLiteral("root4"));
    tabs->addNavigator(nav);
    for (int turn = 0; turn < 10; ++turn) nextTurn();
    // Ten turns let the new tab's own layout passes run out. Starting again from zero keeps them
    // out of the second count.
    counter.count = 0;
    for (int turn = 0; turn < 50; ++turn) nextTurn();
    EXPECT_EQ(counter.count, 0);
}

// The bar's height is taken while it is visible. The navigator of the tab is that much shorter
// than the whole, and gets the full height once the pushed screen hides the bar.
TEST_F(TabbedViewNavigatorTest, TabBarFollowsTheActiveScreen) {
    EXPECT_TRUE(tabs->tabBar()->isVisible());
    const int barH = tabs->tabBar()->height();
    EXPECT_GT(barH, 0);
    EXPECT_EQ(tabs->navigatorAt(0)->height(), tabs->height() - barH);
    tabs->navigatorAt(0)->pushView(ViewClass::of<FullScreen>(), QStringLiteral("full"), {}, ViewTransition::none());
    nextTurn();
    EXPECT_FALSE(tabs->tabBar()->isVisible());
    EXPECT_EQ(tabs->navigatorAt(0)->height(), tabs->height());
    tabs->navigatorAt(0)->popView(ViewTransition::none());
    nextTurn();
    EXPECT_TRUE(tabs->tabBar()->isVisible());
}

// The pop by the back key may run a transition, so the clock is advanced by the default duration
// before the result is read.
TEST_F(TabbedViewNavigatorTest, BackKeyGoesToTheSelectedTab) {
    tabs->setSelectedIndex(3);
    tabs->navigatorAt(3)->pushView(ViewClass::of<TabScreen>(), QStringLiteral("pushed"), {}, ViewTransition::none());
    nextTurn();
    EXPECT_TRUE(stage->dispatchBackKey());
    Clock::advance(ViewTransition::kDefaultDuration);
    EXPECT_EQ(tabs->navigatorAt(3)->length(), 1);
    EXPECT_EQ(tabs->activeView()->data().toString(), QStringLiteral("root3"));
}

// The points are percentages of the navigator's width and height, not pixels, and type is the
// number given to ViewTransition::forPush().
struct SlideCase {
    const char* name;
    int type;
    QPoint oldAt;  // a point that still shows the old screen halfway through
    QPoint newAt;  // a point that already shows the new one
};

class TransitionPicture : public TabbedViewNavigatorTest, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(TransitionPicture, HalfwayTheOldAndTheNewScreenShareTheNavigator) {
    const SlideCase& c = GetParam();
    ViewNavigator* nav = tabs->navigatorAt(0);
    nav->replaceView(ViewClass::of<ColourScreen>(), QStringLiteral("#ff0000"), {}, ViewTransition::none());
    nextTurn();
    // Without the action bar the screen fills the navigator, so the percentages fall on the
    // screen's own colour. The pushed screen does not exist until the clock settles, so it gets
    // the same call after that.
    nav->activeView()->setActionBarVisible(false);
    nav->pushView(ViewClass::of<ColourScreen>(), QStringLiteral("#0000ff"), {}, ViewTransition::forPush(c.type));
    Clock::settle();
    nav->activeView()->setActionBarVisible(false);
    Clock::advance(ViewTransition::kDefaultDuration / 2);
    ASSERT_TRUE(nav->isTransitioning());
    const QImage shot = nav->grab().toImage();
    // On a navigator 400 by 800, the point {25, 50} becomes pixel (100, 400).
    const QPoint oldAt(c.oldAt.x() * nav->width() / 100, c.oldAt.y() * nav->height() / 100);
    const QPoint newAt(c.newAt.x() * nav->width() / 100, c.newAt.y() * nav->height() / 100);
    EXPECT_EQ(shot.pixelColor(oldAt), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(newAt), QColor(Qt::blue));
    // Half the time has already passed, so a full duration more is certain to go past the end.
    Clock::advance(ViewTransition::kDefaultDuration);
    EXPECT_FALSE(nav->isTransitioning());
}

// The last argument turns the case's name into the test's suffix. GoogleTest needs these to be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Slides, TransitionPicture,
                         ::testing::Values(SlideCase{"horizontal", 1, {25, 50}, {75, 50}},
                                           SlideCase{"vertical", 2, {50, 25}, {50, 75}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

#include "TabbedViewNavigatorTest.moc"
