/*
 * Exercises a list that refreshes when pulled beyond its top and asks for another page when
 * scrolled to its end. A test calls make() to build the list on the stage, moves the content by
 * setting scroll positions, and steps the clock through delays, animations and safety times.
 * Counters record how often each request was raised. Both requests leave the list waiting until
 * its data changes or the safety time runs out, and it then scrolls back before it counts as
 * ready.
 */
#include "ComponentTestSupport.h"
#include "components/PullDownList.h"
#include "components/ScrollingEvent.h"
#include "platform/runtime/Clock.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/ItemClickEvent.h"
#include "platform/ui/ItemRenderer.h"
#include "platform/ui/Label.h"
#include "platform/ui/List.h"
#include "platform/ui/Scroller.h"

using namespace components_test;
using namespace platform;

namespace {

// The fixed height of 90 makes positions easy to compute: row n starts at 90 times n.
class Row : public ItemRenderer {
public:
    Row() { setFixedHeight(90); }
    QSize measure() const override { return QSize(300, 90); }
};

// Texts continue from the given start, so an added page can carry on the numbering: names(100, 50)
// runs from Contact 100 to Contact 149.
QVariantList names(int from, int count) {
    QVariantList out;
    for (int i = from; i < from + count; ++i) out << QStringLiteral("Contact %1").arg(i);
    return out;
}

class PullDownListTest : public ::testing::Test {
protected:
    // Makes the stage and the data but not the list, so a test can change the data or choose the
    // options before make().
    void SetUp() override {
        stage = std::make_unique<Stage>();
        stage->resize(600, 900);
        items = std::make_unique<ArrayCollection>(names(0, 100));
    }
    void TearDown() override {
        list = nullptr;
        stage.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A list on the stage; with a refresh listener unless told otherwise.
    void make(bool refreshListener = true, bool paging = false) {
        list = new PullDownList;
        list->setItemRenderer([] { return new Row; });
        // Options, data and listeners are all set before the list goes on the stage. Whether a
        // refresh listener is present by then decides if pulling and paging work at all.
        list->setUseInfiniteScrolling(paging);
        list->setDataProvider(items.get());
        if (refreshListener) list->addEventListener(PullDownList::DATA_REFRESH, [this](Event&) { ++refreshes; });
        list->addEventListener(PullDownList::FETCH_NEXT_PAGE, [this](Event&) { ++pages; });
        stage->setContent(list);
        stage->show();
        settle();
    }
    // Settles the clock a second time, so that anything the deletions set off is finished too.
    static void settle() {
        Clock::settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Clock::settle();
    }
    static void advance(int ms) {
        Clock::advance(ms);
        settle();
    }
    double position() const { return list->lbItems()->dataGroup()->verticalScrollPosition(); }
    // The finger holds the content at p, then lets go.
    void pullTo(double p) { list->lbItems()->scroller()->scrollTo(p); }
    // Setting a position does not end a gesture. This event tells the list that the finger has
    // gone, and a refresh starts only here.
    void release() { list->lbItems()->scroller()->dispatchEvent(Event(Scroller::TOUCH_INTERACTION_END)); }
    // The end is where the last row touches the bottom: content height less visible height.
    void scrollToEnd() {
        DataGroup* g = list->lbItems()->dataGroup();
        list->lbItems()->scroller()->scrollTo(g->contentHeight() - g->height());
    }

    std::unique_ptr<Stage> stage;
    std::unique_ptr<ArrayCollection> items;
    PullDownList* list = nullptr;
    int refreshes = 0;
    int pages = 0;
};

TEST_F(PullDownListTest, WithoutARefreshListenerAtCreationItNeitherRefreshesNorPages) {
    // Paging is switched on here, so the missing refresh listener alone accounts for the absence
    // of page requests.
    make(false, true);
    // A listener added later does not switch pulling on.
    list->addEventListener(PullDownList::DATA_REFRESH, [this](Event&) { ++refreshes; });
    pullTo(-150);
    release();
    advance(1000);
    EXPECT_EQ(refreshes, 0);
    EXPECT_FALSE(list->isUpdating());
    EXPECT_FALSE(list->lblMessage()->isVisible());
    scrollToEnd();
    advance(1000);
    EXPECT_EQ(pages, 0);
}

TEST_F(PullDownListTest, APullShortOfTheThresholdOnlyShowsTheHint) {
    make();
    pullTo(-90);
    EXPECT_TRUE(list->lblMessage()->isVisible());
    EXPECT_EQ(list->lblMessage()->text(), QStringLiteral("Pull down to refresh"));
    EXPECT_EQ(list->lblMessage()->geometry().bottom() + 1, 90) << "the hint rides just above the first row";
    release();
    advance(1000);
    EXPECT_EQ(refreshes, 0);
    EXPECT_FALSE(list->busyIndicator()->isVisible());
}

TEST_F(PullDownListTest, APullPastTheThresholdRefreshesOnceAndHoldsUntilTheDataIsReplaced) {
    make();
    pullTo(-120);
    EXPECT_EQ(list->lblMessage()->text(), QStringLiteral("Release to refresh"));
    release();
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(list->isUpdating());
    // The empty hint makes room for the spinner, which takes its place while the refresh runs.
    EXPECT_TRUE(list->lblMessage()->text().isEmpty());
    EXPECT_TRUE(list->busyIndicator()->isVisible());
    advance(250);
    // The content does not return to the top while waiting: it moves from -120 to -72 and leaves a
    // strip for the spinner.
    EXPECT_EQ(position(), -72) << "held down by 72 after 250 ms";
    EXPECT_EQ(list->busyIndicator()->geometry().bottom() + 1, 72);

    // A second pull while the refresh runs raises nothing and keeps the hint empty.
    pullTo(-140);
    release();
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(list->lblMessage()->text().isEmpty());

    ArrayCollection fresh(names(500, 20));
    // Giving the list a new collection counts as the answer and ends the refresh at once. Only the
    // scroll back to 0 takes the 250 ms.
    list->setDataProvider(&fresh);
    EXPECT_FALSE(list->isUpdating());
    EXPECT_FALSE(list->busyIndicator()->isVisible());
    advance(250);
    EXPECT_EQ(position(), 0);
    // The collection above is local and is destroyed before TearDown() removes the list. Handing
    // back the fixture's collection keeps the list from holding a dead one.
    list->setDataProvider(items.get());
}

TEST_F(PullDownListTest, ARefreshEndsWhenTheContentsChangeOrWhenTheSafetyTimerRunsOut) {
    struct Case {
        const char* name;
        bool ownerAnswers;
        int waitMs;
    };
    // Runs the same pull twice: once answered by a change within the same collection, once left
    // unanswered.
    for (const Case& c : {Case{"contents changed", true, 250}, Case{"no answer", false, 10000 + 250}}) {
        SCOPED_TRACE(c.name);
        make();
        pullTo(-130);
        release();
        advance(250);
        ASSERT_TRUE(list->isUpdating());
        if (c.ownerAnswers) {
            items->addItemAt(QStringLiteral("New contact"), 0);
        } else {
            // 250 ms have passed already, so 9740 more reach 9990. The last 10 complete the 10000
            // of the safety time.
            advance(10000 - 250 - 10);
            EXPECT_TRUE(list->isUpdating()) << "still waiting just before the safety time";
            EXPECT_EQ(position(), -72);
            Clock::advance(10);
            settle();
        }
        EXPECT_FALSE(list->isUpdating());
        EXPECT_FALSE(list->busyIndicator()->isVisible());
        advance(250);
        EXPECT_EQ(position(), 0);
        // The next pass makes another list on the same stage. The pointer is cleared so that it
        // does not refer to the deleted one.
        delete list;
        list = nullptr;
    }
}

TEST_F(PullDownListTest, ReachingTheEndAsksForTheNextPageAndComesBackWhenRowsAreAdded) {
    make(true, true);
    scrollToEnd();
    const double end = position();
    // The list counts as fetching from the moment the end is reached, although the request itself
    // is raised only 500 ms later. That state keeps a second request from being started in
    // between.
    EXPECT_TRUE(list->isFetchingPage());
    // 499 ms is just short of the delay, and one more completes it.
    advance(499);
    EXPECT_EQ(pages, 0);
    advance(1);
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(list->pageLoadIndicator()->isVisible());
    // Reaching the end again while the page loads asks nothing more.
    list->lbItems()->scroller()->scrollTo(end + 30);
    advance(600);
    EXPECT_EQ(pages, 1);

    // Rows added to the collection are the answer. The indicator goes at once, but the list stays
    // in the fetching state for the 250 ms it takes to return to the old end.
    items->addAll(names(100, 50));
    EXPECT_FALSE(list->pageLoadIndicator()->isVisible());
    EXPECT_TRUE(list->isFetchingPage()) << "paging is possible again only once the list is back";
    advance(250);
    EXPECT_EQ(position(), end);
    EXPECT_FALSE(list->isFetchingPage());

    // The end now lies below the 50 added rows, so this is a new place to scroll to.
    scrollToEnd();
    advance(500);
    EXPECT_EQ(pages, 2) << "the new end asks for the following page";
}

TEST_F(PullDownListTest, AnUnansweredPageLoadEndsAfterTheSafetyTime) {
    make(true, true);
    scrollToEnd();
    const double end = position();
    advance(500);
    ASSERT_EQ(pages, 1);
    // With the 500 ms before the request, this makes 10000 since the end was reached. The list
    // gives up waiting and scrolls back as if answered.
    advance(9500);
    EXPECT_FALSE(list->pageLoadIndicator()->isVisible());
    advance(250);
    EXPECT_EQ(position(), end);
    EXPECT_FALSE(list->isFetchingPage());
}

TEST_F(PullDownListTest, AShortListPagesOnlyWhenItsContentIsDraggedUpByMoreThanTen) {
    // Three rows take 270 of the 900 high stage, so the content is at its end without any
    // scrolling. Without a further condition such a list would ask for pages at rest.
    items->setSource(names(0, 3));
    make(true, true);
    advance(1000);
    EXPECT_EQ(pages, 0) << "at rest the end test needs a position above 10";
    pullTo(10);
    advance(1000);
    EXPECT_EQ(pages, 0);
    // One step above the limit: 10 asks nothing, 11 does.
    pullTo(11);
    advance(500);
    EXPECT_EQ(pages, 1);
}

TEST_F(PullDownListTest, RowTapsOnARecycledListReportTheirItemAndDoNotStaySelected) {
    make();
    QList<QPair<int, QString>> clicks;
    list->addEventListener(ItemClickEvent::ITEM_CLICK, [&](Event& e) {
        auto& click = static_cast<ItemClickEvent&>(e);
        clicks.append({click.index(), click.item().toString()});
    });
    // 60 rows of 90 put row 60 at the top, so row 62 is the third in view.
    list->setScrollY(90 * 60);
    settle();
    DataGroup* g = list->lbItems()->dataGroup();
    ItemRenderer* row = g->rendererAt(62);
    ASSERT_NE(row, nullptr);
    // About ten rows fill the stage. The limit leaves a few spares but is far from the 63 that one
    // renderer per item would need.
    EXPECT_LE(g->renderersCreated(), 14) << "rows are recycled, not made per item";
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0], qMakePair(62, QStringLiteral("Contact 62")));
    // Selection is off by default: the tap is reported and the row is left unselected. With it
    // enabled below, the same tap does both.
    EXPECT_EQ(list->lbItems()->selectedIndex(), -1);
    EXPECT_FALSE(row->isSelected());

    list->setEnableSelection(true);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    EXPECT_EQ(clicks.size(), 2);
    EXPECT_EQ(list->lbItems()->selectedIndex(), 62);
}

TEST_F(PullDownListTest, ADragPastTheThresholdIsAPullToRefreshAndReportsItsStart) {
    make();
    int started = 0;
    list->addEventListener(ScrollingEvent::SCROLLING_STARTED, [&](Event&) { ++started; });
    ItemRenderer* row = list->lbItems()->dataGroup()->rendererAt(1);
    // The move positions are offsets from the pressed point, in the row's own coordinates.
    const QPoint start = row->rect().center();
    QTest::mousePress(row, Qt::LeftButton, {}, start);
    // Thirty small moves make one drag, and its start must be reported once, not for each move.
    for (int dy = 20; dy <= 600; dy += 20) QTest::mouseMove(row, start + QPoint(0, dy));
    EXPECT_EQ(started, 1);
    // QScroller moves the content on its own animation frames, in real time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return position() < -100; }, 3000)) << "the content follows the finger past its top";
    QTest::mouseRelease(row, Qt::LeftButton, {}, start + QPoint(0, 600));
    EXPECT_EQ(refreshes, 1);
    advance(250);
    EXPECT_EQ(position(), -72);
}

TEST_F(PullDownListTest, WritingScrollYStopsARunningScrollAnimation) {
    make();
    pullTo(-130);
    release();
    // Interrupts the 250 ms movement towards -72 while it is under way. The 500 ms that follow
    // would let a surviving animation pull the content away from 900.
    advance(100);
    list->setScrollY(900);
    advance(500);
    EXPECT_EQ(position(), 900);
    EXPECT_EQ(list->scrollY(), 900);
}

} // namespace
