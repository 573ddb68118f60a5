/*
 * Pulls a scroll container beyond its top and checks the hint, the spinner and the refresh it
 * starts. Negative scroll positions stand for content dragged down. Tests set a position with
 * pullTo() and end the gesture with release(), which sends the scroller's touch-end event, and
 * then step the clock through the animations. A refresh lasts until Reset() is called.
 */
#include "components/PullDownContainer.h"
#include "platform/runtime/Clock.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/Label.h"
#include "platform/ui/Scroller.h"
#include "platform/ui/Stage.h"
#include "platform/ui/Viewport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

using namespace platform;

namespace {

class PullDownContainerTest : public ::testing::Test {
protected:
    // The listener goes on before the box is put on the stage, since only then is pulling enabled.
    // The page is 1500 high on a stage of 900, so the content can also scroll normally.
    void make(bool listener) {
        stage = std::make_unique<Stage>();
        stage->resize(600, 900);
        box = new PullDownContainer;
        auto* page = new UIComponent;
        page->setFixedHeight(1500);
        box->addElement(page);
        if (listener) box->addEventListener(PullDownContainer::PULL_DOWN, [this](Event&) { ++pulls; });
        stage->setContent(box);
        stage->show();
        settle();
    }
    void TearDown() override {
        stage.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void settle() {
        Clock::settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void advance(int ms) {
        Clock::advance(ms);
        settle();
    }
    double position() const { return box->scrollContainer()->viewport()->verticalScrollPosition(); }
    // -50 puts the top of the content 50 below the top of the scroller.
    void pullTo(double p) { box->scrollContainer()->scrollTo(p); }
    void release() { box->scrollContainer()->dispatchEvent(Event(Scroller::TOUCH_INTERACTION_END)); }

    std::unique_ptr<Stage> stage;
    PullDownContainer* box = nullptr;
    int pulls = 0;
};

TEST_F(PullDownContainerTest, WithoutAListenerAtCreationItIsAPlainScroller) {
    make(false);
    // Well beyond the -101 at which the hint asks for release, so only the lack of a listener can
    // explain that nothing happens.
    pullTo(-150);
    release();
    EXPECT_EQ(pulls, 0);
    EXPECT_FALSE(box->isUpdating());
    EXPECT_FALSE(box->lblMessage()->isVisible());
}

TEST_F(PullDownContainerTest, AHintRidesDirectlyAboveTheContent) {
    make(true);
    pullTo(-50);
    EXPECT_TRUE(box->lblMessage()->isVisible());
    // QRect::bottom() is the last row inside the rectangle, so one is added to get the edge.
    EXPECT_EQ(box->lblMessage()->geometry().bottom() + 1, 50) << "its bottom edge 50 below the scroller's top";
    EXPECT_EQ(box->lblMessage()->text(), QStringLiteral("Pull down to refresh"));
    EXPECT_FALSE(box->busyIndicator()->isVisible()) << "the spinner shows only while the hint is empty";
    pullTo(-101);
    EXPECT_EQ(box->lblMessage()->text(), QStringLiteral("Release to refresh"));
}

TEST_F(PullDownContainerTest, ARefreshHoldsTheContentUntilReset) {
    make(true);
    pullTo(-120);
    release();
    EXPECT_EQ(pulls, 1);
    EXPECT_TRUE(box->isUpdating());
    EXPECT_TRUE(box->busyIndicator()->isVisible());
    // After 250 ms the content has moved from -120 to -72 and rests there, with the spinner
    // filling the strip above it.
    advance(250);
    EXPECT_EQ(position(), -72);
    EXPECT_EQ(box->busyIndicator()->geometry().bottom() + 1, 72);
    pullTo(-150);
    release();
    EXPECT_EQ(pulls, 1) << "pulls change nothing while refreshing";
    advance(60000);
    EXPECT_TRUE(box->isUpdating()) << "there is no time-out";

    // Puts the content back at the holding position, because the second pull moved it away.
    // Reset() then starts from a known place.
    pullTo(-72);
    box->Reset();
    EXPECT_FALSE(box->isUpdating());
    EXPECT_FALSE(box->busyIndicator()->isVisible());
    // 120 and 130 add up to the 250 ms of the way back. The first step stops midway to catch the
    // hint text.
    advance(120);
    EXPECT_EQ(box->lblMessage()->text(), QStringLiteral("Pull down to refresh")) << "on the way back";
    advance(130);
    EXPECT_EQ(position(), 0);
}

TEST_F(PullDownContainerTest, ResetWhileNotPulledDownScrollsNothing) {
    make(true);
    // 300 is ordinary scrolling, away from the top. Reset() must not take the reader back to the
    // start.
    pullTo(300);
    box->Reset();
    advance(250);
    EXPECT_EQ(position(), 300);
}

} // namespace
