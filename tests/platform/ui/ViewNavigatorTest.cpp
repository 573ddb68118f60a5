/*
 * Checks how a ViewNavigator turns calls on its stack into screens: when they are made and
 * deleted, in which order they hear their events, and what the action bar shows. Calls change the
 * stack at once, the screens follow when the clock settles, and a transition then runs for its
 * duration before the new screen is activated. The logged screens write to a shared journal that
 * the fixture empties after the first screen is up. A test then compares whole sequences,
 * advancing the clock by hand and sending deferred deletes where it needs the old screen gone.
 */
#include "UiTestSupport.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/ActionBar.h"
#include "platform/ui/ActionBarSkin.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Label.h"
#include "platform/ui/Stage.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewNavigator.h"
#include "platform/ui/ViewNavigatorEvent.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <cstdlib>
#include <memory>

using namespace platform;

namespace {

// Every screen writes what it hears here, as "<name>:<event>".
QStringList& journal() {
    // A static list outlives the single test, which is why SetUp clears it first.
    static QStringList j;
    return j;
}

class LoggedView : public View {
    Q_OBJECT
public:
    // Listens to a screen's whole life, from reaching the stage to leaving it. The name is looked
    // up when the event arrives, since the data is not there yet while the constructor runs.
    LoggedView() {
        for (const QString& type : {UIComponent::ADDED_TO_STAGE, UIComponent::CREATION_COMPLETE, View::VIEW_ACTIVATE,
                                    ViewNavigatorEvent::REMOVING, View::VIEW_DEACTIVATE, UIComponent::REMOVED_FROM_STAGE})
            addEventListener(type, [this, type](Event&) { journal().append(name() + u':' + type); });
    }
    // A screen whose data is no map, or has no "name", gives an empty string, and its entries
    // would start with the colon.
    QString name() const { return data().toMap().value(QStringLiteral("name")).toString(); }
};

// The three classes behave alike apart from B's return object. They are separate types so that
// ViewClass can tell which screen is shown.
class ScreenA : public LoggedView {
    Q_OBJECT
};
class ScreenB : public LoggedView {
    Q_OBJECT
public:
    // The navigator keeps this value when B is popped, and poppedViewReturnedObject() gives it to
    // the screen below.
    QVariant createReturnObject() override { return QStringLiteral("from B"); }
};
class ScreenC : public LoggedView {
    Q_OBJECT
};

// Wraps a name in the map form that LoggedView::name() reads.
QVariantMap named(const QString& name) { return {{QStringLiteral("name"), name}}; }

class ViewNavigatorTest : public ::testing::Test {
protected:
    // The stage is shown first, so the first view is set on a navigator already on display.
    // Settling makes screen A, and the second clear drops its start-up events, which leaves each
    // test with A active and an empty journal.
    void SetUp() override {
        journal().clear();
        stage = std::make_unique<Stage>();
        nav = new ViewNavigator;
        stage->setContent(nav);
        stage->show();
        nav->setFirstView(ViewClass::of<ScreenA>(), named(QStringLiteral("A")));
        Clock::settle();
        journal().clear();
    }
    // Deletes that are still waiting after the stage is gone are run here, so that no screen of
    // this test reaches the next one.
    void TearDown() override {
        stage.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Lets deferred deletes run, as the next turn of the loop would.
    static void nextTurn() {
        // Settling has to come first: it commits the navigation that schedules the old screen's
        // delete.
        Clock::settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<Stage> stage;
    ViewNavigator* nav = nullptr;
};

// Before the clock settles the stack already has its entry, yet there is no screen and no event.
// The journal then shows activation as the last step, after the screen was put on the stage and
// created.
TEST_F(ViewNavigatorTest, FirstScreenIsMadeOnTheNextTurnAndHearsItsEventsInOrder) {
    auto* onStage = new ViewNavigator;
    stage->setContent(onStage);
    onStage->setFirstView(ViewClass::of<ScreenA>(), named(QStringLiteral("F")));
    EXPECT_EQ(onStage->length(), 1);
    EXPECT_EQ(onStage->activeView(), nullptr);
    EXPECT_TRUE(journal().isEmpty());
    Clock::settle();
    EXPECT_EQ(journal(), (QStringList{"F:addedToStage", "F:creationComplete", "F:viewActivate"}));
    ASSERT_NE(onStage->activeView(), nullptr);
    EXPECT_TRUE(onStage->activeView()->isActive());
    EXPECT_EQ(onStage->activeView()->navigator(), onStage);
}

// One transition for going forward and its counterpart for going back, with a name for the test's
// suffix.
struct TransitionCase {
    const char* name;
    ViewTransition push;
    ViewTransition pop;
};

class ViewNavigatorTransitions : public ViewNavigatorTest, public ::testing::WithParamInterface<TransitionCase> {};

// Walks the stack from A to A, B and A, B, C, then back to A, B and to A. For each step the old
// screen hears its two leaving events before the new one is made, and the new one is activated
// last, after the old one has left the stage.
TEST_P(ViewNavigatorTransitions, PushPopAndPopToFirstKeepTheEventOrderAndEndWithTheTransition) {
    const TransitionCase& c = GetParam();
    const QStringList pushOrder = {"A:removing", "A:viewDeactivate", "B:addedToStage", "B:creationComplete",
                                   "A:removedFromStage", "B:viewActivate"};

    nav->pushView(ViewClass::of<ScreenB>(), named(QStringLiteral("B")), {}, c.push);
    EXPECT_EQ(nav->length(), 2);
    EXPECT_TRUE(journal().isEmpty()) << "a push shows on the next turn";
    Clock::settle();
    if (!c.push.isNone()) {
        // Until the transition has run its duration, the old screen is still on the stage and the
        // new one not active.
        EXPECT_TRUE(nav->isTransitioning());
        // The first four entries belong to the start of the change. The last two, A leaving the
        // stage and B becoming active, wait for the end of the transition.
        EXPECT_EQ(journal(), pushOrder.mid(0, 4));
        // One step short of the duration nothing more may have happened, and the single step after
        // it must bring both remaining events.
        Clock::advance(c.push.duration - 1);
        EXPECT_EQ(journal(), pushOrder.mid(0, 4));
        Clock::advance(1);
    }
    EXPECT_FALSE(nav->isTransitioning());
    EXPECT_EQ(journal(), pushOrder);
    ASSERT_TRUE(ViewClass::of<ScreenB>().matches(nav->activeView()));
    // The entry for A stays on the stack without its screen, which is why the pops below have to
    // create B and A anew.
    EXPECT_EQ(nav->navigationStack().first().instance, nullptr) << "the covered screen is discarded";

    nav->pushView(ViewClass::of<ScreenC>(), named(QStringLiteral("C")), {}, c.push);
    Clock::advance(c.push.duration);
    journal().clear();

    nav->popView(c.pop);
    Clock::settle();
    Clock::advance(c.pop.isNone() ? 0 : c.pop.duration);
    EXPECT_EQ(journal(), (QStringList{"C:removing", "C:viewDeactivate", "B:addedToStage", "B:creationComplete",
                                      "C:removedFromStage", "B:viewActivate"}));
    journal().clear();

    // With the stack at A, B this removes one entry, so the journal has the same shape as after
    // the plain pop.
    nav->popToFirstView(c.pop);
    Clock::settle();
    Clock::advance(c.pop.isNone() ? 0 : c.pop.duration);
    EXPECT_EQ(journal(), (QStringList{"B:removing", "B:viewDeactivate", "A:addedToStage", "A:creationComplete",
                                      "B:removedFromStage", "A:viewActivate"}));
    EXPECT_EQ(nav->length(), 1);
    EXPECT_TRUE(ViewClass::of<ScreenA>().matches(nav->activeView()));
}

// Type 0 has no slide, so it skips the checks made in the middle of a transition and must still
// end with the same order of events.
INSTANTIATE_TEST_SUITE_P(
    EachTransition, ViewNavigatorTransitions,
    ::testing::Values(TransitionCase{"none", ViewTransition::forPush(0), ViewTransition::forPop(0)},
                      TransitionCase{"horizontal", ViewTransition::forPush(1), ViewTransition::forPop(1)},
                      TransitionCase{"vertical", ViewTransition::forPush(2), ViewTransition::forPop(2)}),
    [](const auto& info) { return std::string(info.param.name); });

// Numbers without a slide, such as 7 or -1, give no transition and no error. For types 1 and 2 the
// pop moves opposite to the push: left and right, up and down.
TEST_F(ViewNavigatorTest, TransitionTypesMapToTheirSlides) {
    EXPECT_TRUE(ViewTransition::forPush(0).isNone());
    EXPECT_TRUE(ViewTransition::forPush(7).isNone());
    EXPECT_TRUE(ViewTransition::forPop(-1).isNone());
    const ViewTransition h = ViewTransition::forPush(1);
    EXPECT_EQ(h.mode, ViewTransition::Mode::Push);
    EXPECT_EQ(h.direction, ViewTransition::Direction::Left);
    EXPECT_EQ(ViewTransition::forPop(1).direction, ViewTransition::Direction::Right);
    EXPECT_EQ(ViewTransition::forPush(2).mode, ViewTransition::Mode::Cover);
    EXPECT_EQ(ViewTransition::forPush(2).direction, ViewTransition::Direction::Up);
    EXPECT_EQ(ViewTransition::forPop(2).mode, ViewTransition::Mode::Uncover);
    EXPECT_EQ(ViewTransition::forPop(2).direction, ViewTransition::Direction::Down);
}

// Follows one value, scrollY 420, from the live screen into its stack entry and on to the screen
// that is made in its place. The data must therefore be taken when A is covered, not when it was
// first shown.
TEST_F(ViewNavigatorTest, CoveredScreenIsRemadeFromTheDataItLastHeld) {
    QPointer<View> first = nav->activeView();
    ASSERT_TRUE(first);
    QVariantMap state = named(QStringLiteral("A"));
    state.insert(QStringLiteral("scrollY"), 420);
    first->setData(state);  // the screen keeps its place in its data

    nav->pushView(ViewClass::of<ScreenB>(), named(QStringLiteral("B")), QStringLiteral("ctx"), ViewTransition::none());
    nextTurn();
    EXPECT_FALSE(first) << "the covered screen is deleted";
    EXPECT_EQ(nav->navigationStack().first().data.toMap().value(QStringLiteral("scrollY")).toInt(), 420);
    EXPECT_EQ(nav->activeView()->navigationContext().toString(), QStringLiteral("ctx"));

    // The counter is read before the pop, so the difference of one below is the new A. B existed
    // already.
    const int made = nav->viewsCreated();
    nav->popView(ViewTransition::none());
    nextTurn();
    View* again = nav->activeView();
    ASSERT_TRUE(ViewClass::of<ScreenA>().matches(again));
    EXPECT_EQ(nav->viewsCreated(), made + 1) << "uncovering makes a new screen";
    EXPECT_EQ(again->data().toMap().value(QStringLiteral("scrollY")).toInt(), 420);
    // The object comes from B's createReturnObject(), and the context is the one B was pushed
    // with.
    EXPECT_EQ(nav->poppedViewReturnedObject().object.toString(), QStringLiteral("from B"));
    EXPECT_EQ(nav->poppedViewReturnedObject().context.toString(), QStringLiteral("ctx"));
}

// The stack goes A, B to A to A, C within one turn. Length and top class follow at once, but B
// stays on show until the turn ends, and then one change leads straight from B to C.
TEST_F(ViewNavigatorTest, CallsInOneTurnMakeOneChangeAndSkipTheScreensBetween) {
    nav->pushView(ViewClass::of<ScreenB>(), named(QStringLiteral("B")), {}, ViewTransition::none());
    nextTurn();
    journal().clear();
    const int made = nav->viewsCreated();
    // As a tab is shown at its first screen with another screen pushed on it:
    nav->popToFirstView(ViewTransition::none());
    nav->pushView(ViewClass::of<ScreenC>(), named(QStringLiteral("C")), {}, ViewTransition::none());
    EXPECT_EQ(nav->length(), 2);
    EXPECT_TRUE(ViewClass::of<ScreenC>().includes(nav->topViewClass()));
    EXPECT_TRUE(ViewClass::of<ScreenB>().matches(nav->activeView())) << "still shown until the turn ends";
    nextTurn();
    EXPECT_EQ(nav->viewsCreated(), made + 1) << "the first screen is never made in between";
    EXPECT_EQ(journal(), (QStringList{"B:removing", "B:viewDeactivate", "C:addedToStage", "C:creationComplete",
                                      "B:removedFromStage", "C:viewActivate"}));
}

TEST_F(ViewNavigatorTest, NavigatingDuringATransitionEndsItFirst) {
    // No transition is named here, and the check below shows that this push animates by default.
    nav->pushView(ViewClass::of<ScreenB>(), named(QStringLiteral("B")));
    Clock::settle();
    ASSERT_TRUE(nav->isTransitioning());
    nav->pushView(ViewClass::of<ScreenC>(), named(QStringLiteral("C")));
    Clock::settle();
    // B was activated when its transition was cut short, then left for C.
    EXPECT_TRUE(journal().contains(QStringLiteral("B:viewActivate")));
    // indexOf() gives -1 for a missing entry, which would count as smaller, so the check above for
    // its presence is needed.
    EXPECT_LT(journal().indexOf(QStringLiteral("B:viewActivate")), journal().indexOf(QStringLiteral("B:viewDeactivate")));
    Clock::advance(ViewTransition::kDefaultDuration);
    EXPECT_TRUE(ViewClass::of<ScreenC>().matches(nav->activeView()));
    EXPECT_EQ(journal().last(), QStringLiteral("C:viewActivate"));
}

// The switch is static and holds for all navigators. It is put back before the checks, so a
// failing one cannot leave it off for the tests that follow.
TEST_F(ViewNavigatorTest, TransitionsCanBeSwitchedOffToCompleteAtOnce) {
    ViewNavigator::setTransitionsEnabled(false);
    nav->pushView(ViewClass::of<ScreenB>(), named(QStringLiteral("B")), {}, ViewTransition::forPush(1));
    Clock::settle();
    ViewNavigator::setTransitionsEnabled(true);
    EXPECT_FALSE(nav->isTransitioning());
    EXPECT_EQ(journal().last(), QStringLiteral("B:viewActivate"));
}

// The navigator must survive having no screen: its action bar is hidden, a pop does nothing, and a
// push works again.
TEST_F(ViewNavigatorTest, ReplaceAndPopAllAndAnEmptyStack) {
    nav->replaceView(ViewClass::of<ScreenC>(), named(QStringLiteral("C")), {}, ViewTransition::none());
    nextTurn();
    EXPECT_EQ(nav->length(), 1);
    EXPECT_TRUE(ViewClass::of<ScreenC>().matches(nav->activeView()));
    nav->popAll(ViewTransition::none());
    nextTurn();
    EXPECT_EQ(nav->length(), 0);
    EXPECT_EQ(nav->activeView(), nullptr);
    EXPECT_FALSE(nav->actionBar()->isVisible());
    nav->popView();  // nothing to pop
    // A slide is asked for, but nothing is there to slide away. One turn without advancing the
    // clock has to be enough to show B.
    nav->pushView(ViewClass::of<ScreenB>(), named(QStringLiteral("B")), {}, ViewTransition::forPush(1));
    nextTurn();
    EXPECT_TRUE(ViewClass::of<ScreenB>().matches(nav->activeView())) << "an empty navigator takes a push at once";
}

// Title, content and geometry are read straight after each setter, without a turn, so the bar has
// to follow the active screen directly. The screen gets the room below the bar, or the whole
// navigator once the bar is hidden.
TEST_F(ViewNavigatorTest, ActionBarShowsTheActiveScreensTitleAndContent) {
    View* a = nav->activeView();
    a->setTitle(QStringLiteral("Home"));
    auto* menu = new QWidget;
    a->setActionContent({menu});
    EXPECT_EQ(nav->actionBar()->title(), QStringLiteral("Home"));
    EXPECT_EQ(nav->actionBar()->actionContent(), QList<QWidget*>{menu});
    EXPECT_TRUE(menu->isVisible());
    const int barH = nav->actionBar()->height();
    EXPECT_GT(barH, 0);
    EXPECT_EQ(a->geometry(), QRect(0, barH, nav->width(), nav->height() - barH));

    a->setActionBarVisible(false);
    EXPECT_FALSE(nav->actionBar()->isVisible());
    EXPECT_EQ(a->geometry(), nav->rect());
    a->setActionBarVisible(true);

    // Follows the widget past its deletion. It was made without a parent and handed to the screen,
    // so it has to go when the screen is discarded.
    QPointer<QWidget> guard(menu);
    nav->pushView(ViewClass::of<ScreenB>(), named(QStringLiteral("B")), {}, ViewTransition::none());
    nextTurn();
    EXPECT_TRUE(nav->actionBar()->actionContent().isEmpty());
    EXPECT_FALSE(guard) << "a discarded screen takes its action-bar widgets with it";
}

// A widget of a given width, standing for a navigation or action button.
class Sized : public QWidget {
public:
    // The width is a preferred one, reported through sizeHint(), together with a fixed height of
    // 40.
    explicit Sized(int width) : _width(width) {}
    QSize sizeHint() const override { return QSize(_width, 40); }

private:
    int _width;
};

// Lays the same title out three times between growing groups: first centred, then whole but off
// centre, then cut short.
TEST_F(ViewNavigatorTest, ACentredTitleTooLongForItsCentredRoomMovesOffCentreBeforeItIsCutShort) {
    View* a = nav->activeView();
    const QString title = QStringLiteral("A title of some length");
    a->setTitle(title);
    ActionBarSkin* skin = nav->actionBar()->actionBarSkin();
    ASSERT_TRUE(skin);
    const int w = nav->actionBar()->width();
    const int textWidth = skin->titleDisplay()->sizeHint().width();
    const int pad = DesignMetrics::px(26);
    // The margin makes sure the second case works: with it, the room between the groups is more
    // than pad + 40 wider than the text.
    ASSERT_GT(w - textWidth, 4 * pad + 200) << "the case needs a bar wider than the title";
    // The room centred on the bar is 40 too short for the text; the room between the groups is not.
    const int nav0 = 40;
    // Centred room loses the wider side twice: w - 2 * (act + pad) = textWidth - 40. With w 1000,
    // textWidth 300 and pad 26, act is 344 and the centred room 260, while the groups leave 1000 -
    // 40 - 344 - 52 = 564 between them.
    const int act = (w - textWidth) / 2 - pad + 20;
    // Replaces both groups with one widget each, lets the layout run and returns the room the
    // title was given.
    auto layOut = [&](int navigation, int action) {
        a->setNavigationContent({new Sized(navigation)});
        a->setActionContent({new Sized(action)});
        Clock::settle();
        return skin->titleGroup()->geometry();
    };

    QRect room = layOut(nav0, 40);
    // Halving whole numbers can shift the centre by a pixel, hence the tolerance.
    EXPECT_LE(std::abs(room.left() + room.width() / 2 - w / 2), 1) << "a title that fits stays centred";
    EXPECT_FALSE(skin->titleDisplay()->isTruncated());

    room = layOut(nav0, act);
    EXPECT_FALSE(skin->titleDisplay()->isTruncated()) << "shown whole";
    EXPECT_GE(room.left(), skin->navigationGroup()->geometry().right() + pad);
    EXPECT_LE(room.right(), skin->actionGroup()->geometry().left() - pad);
    EXPECT_LT(room.left() + room.width() / 2, w / 2 - 1) << "moved away from the wider group";

    // No room anywhere: it takes all there is between the groups and is cut short.
    room = layOut(w / 2, w / 2 - textWidth / 2);
    // Between the groups remain textWidth / 2 - 2 * pad, with the numbers above 150 - 52 = 98 for
    // a text of 300.
    EXPECT_TRUE(skin->titleDisplay()->isTruncated());
    EXPECT_EQ(room.left(), skin->navigationGroup()->width() + pad);
    // Cutting short affects what is displayed; the label still holds the full title.
    EXPECT_EQ(skin->titleDisplay()->text(), title);
}

// Settles without sending the deferred deletes, so the left screen still exists when the clock
// passes 100. The timer must be silenced by leaving the screen, not by its destruction.
TEST_F(ViewNavigatorTest, DiscardedScreenTimersNeverFire) {
    View* a = nav->activeView();
    bool fired = false;
    Timer::singleShot(100, a, [&] { fired = true; });
    nav->pushView(ViewClass::of<ScreenB>(), named(QStringLiteral("B")), {}, ViewTransition::none());
    Clock::settle();  // committed; the screen waits for its deferred delete
    Clock::advance(200);
    EXPECT_FALSE(fired);
}

// Escape and the Back key are treated alike. With two screens the key pops one and asks for no
// exit; with one screen left the stack stays as it is and the stage signals the exit once.
TEST_F(ViewNavigatorTest, BackKeyPopsAPushedScreenAndLeavesFromTheFirst) {
    int exits = 0;
    QObject::connect(stage.get(), &Stage::exitRequested, [&] { ++exits; });
    nav->pushView(ViewClass::of<ScreenB>(), named(QStringLiteral("B")), {}, ViewTransition::none());
    nextTurn();
    QTest::keyClick(nav->activeView(), Qt::Key_Escape);
    // The pop may be animated, so the clock runs past it before A is expected to be the active
    // screen.
    Clock::advance(ViewTransition::kDefaultDuration);
    EXPECT_EQ(nav->length(), 1);
    EXPECT_TRUE(ViewClass::of<ScreenA>().matches(nav->activeView()));
    EXPECT_EQ(exits, 0);
    QTest::keyClick(nav->activeView(), Qt::Key_Back);
    Clock::settle();
    EXPECT_EQ(nav->length(), 1);
    EXPECT_EQ(exits, 1);
}

} // namespace

#include "ViewNavigatorTest.moc"
