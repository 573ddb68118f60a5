/*
 * Tests the smaller parts of the toolkit one at a time: animations, box layouts, labels,
 * collections, the image cache and buttons. Each test builds its own objects and drives them
 * directly, without a stage or a fixture. Animations move when the virtual clock is advanced, and
 * layouts run when they are activated or when posted events are sent. The tests for a layout at
 * rest count layout requests over many turns and expect none.
 */
#include "UiTestSupport.h"
#include "platform/runtime/Clock.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionEvent.h"
#include "platform/ui/ContentCache.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/VerticalLayout.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// The property is what lets an animation find the value by the name "y", while the test reads the
// member behind it directly.
class Moving : public QObject {
    Q_OBJECT
    Q_PROPERTY(double y MEMBER y)
public:
    double y = 0;
};

// The clock stops at 125, 249 and 250 of a duration of 250, so the animation has to be running one
// step before its end and finished exactly on it.
TEST(Animation, RunsOnTheVirtualClockAndEndsExactlyAtItsDuration) {
    Moving m;
    Animation a(&m, "y");
    a.setEndValue(-72.0);
    a.setDuration(250);
    a.setEasingCurve(QEasingCurve::Linear);
    int finished = 0;
    QObject::connect(&a, &Animation::finished, [&] { ++finished; });
    a.start();
    EXPECT_EQ(m.y, 0);
    Clock::advance(125);
    // Half of the way to -72 is -36. The tolerance is what the value travels in 16 units of time,
    // 72 * 16 / 250, about 4.6.
    EXPECT_NEAR(m.y, -36, 72.0 * 16 / 250) << "within one frame of where it should be";
    Clock::advance(124);
    EXPECT_TRUE(a.isRunning());
    EXPECT_EQ(finished, 0);
    Clock::advance(1);
    // An exact comparison: the end value itself has to be set, not the value of the last frame
    // before it.
    EXPECT_EQ(m.y, -72);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(a.isRunning());
}

// At 100 of 250 the value is on its way to 100. The later advance of 1000 would bring a running
// animation to its end, so an unchanged value proves the stop.
TEST(Animation, StopAllLeavesTheTargetWhereItIs) {
    Moving m;
    Animation* a = Animation::animate(&m, "y", 100.0, 250, QEasingCurve::Linear);
    QPointer<Animation> guard(a);
    Clock::advance(100);
    ASSERT_EQ(Animation::runningOn(&m).size(), 1);
    Animation::stopAll(&m);
    const double at = m.y;
    EXPECT_GT(at, 0);
    Clock::advance(1000);
    EXPECT_EQ(m.y, at);
    EXPECT_TRUE(Animation::runningOn(&m).isEmpty());
    // The animation deletes itself through a deferred delete, so the guard turns null after these
    // events are sent and not at the stop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guard) << "a one-off animation deletes itself";
}

// The paddings are left 5, top 20, right 5, bottom 0. The body starts at 20 + 100 + 10 = 130 and
// takes the remaining 670 of 800, and its width is 400 - 5 - 5 = 390. The strip takes no room and
// adds no gap.
TEST(BoxLayout, WidgetsOutOfTheLayoutGetNoPlaceAndPercentsShareTheRest) {
    UIComponent column;
    auto* layout = new VerticalLayout(&column);
    layout->setGap(10);
    layout->setPaddings(5, 20, 5, 0);
    auto* banner = new UIComponent;
    banner->setFixedHeight(100);
    auto* body = new UIComponent;
    body->setPercentHeight(100);
    body->setPercentWidth(100);
    auto* strip = new UIComponent;
    strip->setIncludeInLayout(false);
    strip->setGeometry(0, 0, 300, 40);
    layout->addWidget(banner);
    layout->addWidget(body);
    layout->addWidget(strip);
    column.resize(400, 800);
    column.show();
    layout->activate();
    EXPECT_EQ(banner->geometry().top(), 20);
    EXPECT_EQ(body->geometry(), QRect(5, 130, 390, 670));
    EXPECT_EQ(strip->geometry(), QRect(0, 0, 300, 40)) << "out of the layout, it keeps its own place";

    banner->setIncludeInLayout(false);
    layout->activate();
    // With the banner out, its height and its gap both go: the body starts at the top padding and
    // is 800 - 20 = 780 high.
    EXPECT_EQ(body->geometry(), QRect(5, 20, 390, 780));
    EXPECT_LT(column.minimumSizeHint().height(), 100) << "the layout puts no minimum on its widget";
}

// At width 375 the four overlaps give the cells 379 pixels to share: four of 76 and one of 75. The
// remainder has to be spread, or the last cell would end short of the edge.
TEST(BoxLayout, SharesThatClaimTheWholeRoomFillItToTheLastPixel) {
    // Five equal shares overlapping by a pixel, as the tab bar's buttons do.
    UIComponent row;
    auto* layout = new HorizontalLayout(&row);
    layout->setGap(-1);
    QList<UIComponent*> cells;
    for (int i = 0; i < 5; ++i) {
        auto* cell = new UIComponent;
        cell->setPercentWidth(100);
        layout->addWidget(cell);
        cells.append(cell);
    }
    for (int width : {375, 750, 379, 401}) {
        SCOPED_TRACE(width);
        row.resize(width, 50);
        row.show();
        layout->activate();
        EXPECT_EQ(cells.first()->geometry().left(), 0);
        EXPECT_EQ(cells.last()->geometry().right(), width - 1);
        for (int i = 1; i < cells.size(); ++i) {
            // QRect::right() is left + width - 1, so an equal left and right means that neighbours
            // share one pixel column.
            EXPECT_EQ(cells[i]->geometry().left(), cells[i - 1]->geometry().right());
            EXPECT_LE(std::abs(cells[i]->width() - cells[0]->width()), 1);
        }
    }
}

// Lays its parts out whenever it is given a geometry and asks to be measured again there, as
// skins do; what it measures is up to the test.
class SelfMeasuring : public UIComponent {
public:
    // The size that measure() reports. Changing it tells nobody, so the test has to call
    // invalidateSize() after it.
    QSize wanted{100, 50};

protected:
    QSize measure() const override { return wanted; }
    // After the first pass these calls set what is already set. A layout that answered them with
    // another pass would come back here and never be at rest.
    void updateDisplayList(int, int) override {
        setPercentWidth(100);
        setStyle(QStringLiteral("color"), QColor(Qt::white));
        invalidateSize();
    }
};

TEST(BoxLayout, AMeasureThatComesOutTheSameInTheLayoutPassAsksForNoFurtherPass) {
    UIComponent column;
    auto* layout = new VerticalLayout(&column);
    auto* part = new SelfMeasuring;
    layout->addWidget(part);
    column.resize(400, 800);
    column.show();
    layout->activate();
    Clock::settle();
    LayoutRequestCounter counter;
    for (int turn = 0; turn < 50; ++turn) {
        // Layout requests are posted events and the counter sees them on delivery, so they have to
        // be sent in each turn to be counted.
        QCoreApplication::sendPostedEvents();
        Clock::settle();
    }
    EXPECT_EQ(counter.count, 0);
    // The width is 100 percent of the column and the height is the measured 50.
    EXPECT_EQ(part->geometry(), QRect(0, 0, 400, 50));

    // A measure that really changes is laid out, and then the layout is at rest again.
    part->wanted = QSize(100, 80);
    part->invalidateSize();
    for (int turn = 0; turn < 5; ++turn) {
        QCoreApplication::sendPostedEvents();
        Clock::settle();
    }
    EXPECT_EQ(part->geometry(), QRect(0, 0, 400, 80));
    // Drops the passes that the real change needed, so that the count covers the turns at rest
    // alone.
    counter.count = 0;
    for (int turn = 0; turn < 50; ++turn) {
        QCoreApplication::sendPostedEvents();
        Clock::settle();
    }
    EXPECT_EQ(counter.count, 0);
}

// A label keeps the size it measured; every input of that size must still count.
TEST(Label, MeasuresAgainWhenItsTextFontLinesOrWidthChange) {
    Label label(QStringLiteral("Short"));
    const QSize shortSize = label.sizeHint();
    label.setText(QStringLiteral("A much longer text than the first one"));
    const QSize longSize = label.sizeHint();
    EXPECT_GT(longSize.width(), shortSize.width());
    label.setStyle(QStringLiteral("fontSize"), 40);
    const QSize bigSize = label.sizeHint();
    EXPECT_GT(bigSize.width(), longSize.width());
    EXPECT_GT(bigSize.height(), longSize.height());
    // An invalid QVariant takes the style away again, and the size must return to the one measured
    // before it was set.
    label.setStyle(QStringLiteral("fontSize"), QVariant());
    EXPECT_EQ(label.sizeHint(), longSize);

    // Several lines: the height follows the width it is asked for and the text it has now.
    label.setMaxDisplayedLines(0);
    const int narrow = label.heightForWidth(60);
    const int wide = label.heightForWidth(2000);
    EXPECT_GT(narrow, wide);
    // Asked again after a different width, the label must not give back the height it found for
    // 2000.
    EXPECT_EQ(label.heightForWidth(60), narrow);
    label.setText(QStringLiteral("Short"));
    EXPECT_LT(label.heightForWidth(60), narrow);
    label.setMaxDisplayedLines(1);
    EXPECT_EQ(label.sizeHint(), shortSize);
}

// Each report is written as kind@location. The source goes 1 2 3 4, then 1 2 3 4 5, 2 3 4 5 and 20
// 3 4 5, giving 0@4, 1@0 and 2@0. The refresh gives 4@-1, and the item 7, which the filter hides,
// gives no report.
TEST(ArrayCollection, ReportsEachChangeAndFiltersOnRefresh) {
    ArrayCollection c(QVariantList{1, 2, 3, 4});
    QStringList heard;
    c.addEventListener(CollectionEvent::COLLECTION_CHANGE, [&](Event& e) {
        auto& ce = static_cast<CollectionEvent&>(e);
        heard << QStringLiteral("%1@%2").arg(static_cast<int>(ce.kind())).arg(ce.location());
    });
    c.addItem(5);
    c.removeItemAt(0);
    c.setItemAt(20, 0);
    c.setFilterFunction([](const QVariant& v) { return v.toInt() % 2 == 0; });
    EXPECT_EQ(c.length(), 4) << "a new filter waits for refresh";
    c.refresh();
    EXPECT_EQ(c.toList(), (QVariantList{20, 4}));
    c.addItem(7);  // filtered out: nothing shown changes
    c.addItemAt(6, 1);
    EXPECT_EQ(c.toList(), (QVariantList{20, 6, 4}));
    // Position 1 of the shown list 20, 4 is the place of the 4, so the 6 goes in front of the 4 in
    // the source, behind the hidden 3.
    EXPECT_EQ(c.source(), (QVariantList{20, 3, 6, 4, 5, 7})) << "inserted before the item it is shown before";
    EXPECT_EQ(heard, (QStringList{"0@4", "1@0", "2@0", "4@-1", "0@1"}));
}

TEST(ArrayCollection, SortsByAFieldInTheLanguagesOrderOnRefreshAndKeepsTiesInSourceOrder) {
    auto item = [](const QString& name, int n) { return QVariant(QVariantMap{{QStringLiteral("Name"), name}, {QStringLiteral("n"), n}}); };
    ArrayCollection c(QVariantList{item(QStringLiteral("zoë"), 0), item(QStringLiteral("Émile"), 1), item(QStringLiteral("adam"), 2),
                                   item(QString(), 3), item(QStringLiteral("Item 10"), 4), item(QStringLiteral("Item 9"), 5),
                                   item(QStringLiteral("ADAM"), 6)});
    // Gives the n of the items in their shown order. As n is the position in the source, the lists
    // below read as permutations of it.
    auto order = [&] {
        QList<int> ns;
        for (const QVariant& v : c.toList()) ns << v.toMap().value(QStringLiteral("n")).toInt();
        return ns;
    };
    c.setSort(ArrayCollection::SortField{QStringLiteral("Name")});
    EXPECT_EQ(order(), (QList<int>{0, 1, 2, 3, 4, 5, 6})) << "a new sort waits for refresh";
    c.refresh();
    // The empty name comes first, then adam and ADAM, which tie and stay in source order, Émile,
    // Item 9, Item 10 and zoë.
    EXPECT_EQ(order(), (QList<int>{3, 2, 6, 1, 5, 4, 0})) << "accents and case by the language, numbers by value";
    c.setFilterFunction([](const QVariant& v) { return !v.toMap().value(QStringLiteral("Name")).toString().isEmpty(); });
    c.setSort(ArrayCollection::SortField{QStringLiteral("Name"), true});
    c.refresh();
    // Descending order turns the names round but not the ties: 2 still stands before 6. Item 3 is
    // gone because its name is empty.
    EXPECT_EQ(order(), (QList<int>{0, 4, 5, 1, 2, 6}));
    int refreshes = 0;
    c.addEventListener(CollectionEvent::COLLECTION_CHANGE, [&](Event& e) {
        refreshes += static_cast<CollectionEvent&>(e).kind() == CollectionEvent::Kind::Refresh;
    });
    c.addItem(item(QStringLiteral("Zzz"), 7));
    EXPECT_EQ(order().first(), 7) << "an added item goes where the sort puts it";
    // On a sorted collection the added item is reported as a refresh. The listener was attached
    // after the earlier refreshes, so this is the one it hears.
    EXPECT_EQ(refreshes, 1);
    // A plain text has no fields, and the result is an invalid value.
    EXPECT_EQ(ArrayCollection::fieldOf(QStringLiteral("text"), QStringLiteral("Name")), QVariant());
}

TEST(ContentCache, KeepsTheMostRecentlyUsedAndReadsEachSourceOnce) {
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        QImage img(4, 4, QImage::Format_RGB32);
        img.fill(QColor(i * 80, 0, 0));
        paths << dir.filePath(QStringLiteral("%1.png").arg(i));
        ASSERT_TRUE(img.save(paths.last()));
    }
    // Declared before the images that point to it, so it is destroyed after them. The 2 is the
    // number of entries it keeps.
    ContentCache cache(2);
    BitmapImage a, b;
    a.setContentCache(&cache);
    b.setContentCache(&cache);
    a.setSource(paths[0]);
    b.setSource(paths[0]);
    EXPECT_EQ(cache.loads(), 1);
    EXPECT_EQ(b.sizeHint(), QSize(4, 4));
    // The cache holds 0 and 1 after this line. Touching 0 makes 1 the oldest entry, so loading 2
    // drops 1 and not the image loaded first.
    cache.load(paths[1]);
    cache.load(paths[0]);  // touched: now the most recent
    cache.load(paths[2]);  // drops paths[1]
    EXPECT_EQ(cache.size(), 2);
    EXPECT_FALSE(cache.getCacheEntry(paths[0]).isNull());
    EXPECT_TRUE(cache.getCacheEntry(paths[1]).isNull());
    EXPECT_TRUE(cache.load(dir.filePath(QStringLiteral("missing.png"))).isNull());
    EXPECT_EQ(cache.size(), 2) << "a failed read is not cached";
}

TEST(Button, ClickIsATapReleasedOverIt) {
    Button b(QStringLiteral("Call"));
    b.resize(200, 80);
    b.show();
    int clicks = 0;
    b.addEventListener(MouseEvent::CLICK, [&](Event&) { ++clicks; });
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(b.getCurrentSkinState(), QStringLiteral("down"));
    // The button is 200 wide, so x = 500 lies outside it. The press began inside and had already
    // put the skin in its "down" state.
    QTest::mouseMove(&b, QPoint(500, 10));
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(500, 10));
    EXPECT_EQ(clicks, 1) << "released outside: no click";
    b.setEnabled(false);
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

} // namespace

#include "ToolkitPartsTest.moc"
