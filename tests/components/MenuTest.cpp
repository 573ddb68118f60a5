/*
 * Opens a drop-down menu on a test stage, picks entries, taps beside it and checks its label,
 * size, events and painting. The fixture stacks the menu above a second button, which shows
 * whether a tap got through to its target. Picks go into one list that all the tests share in
 * form: index and name. A test calls make() first and then openMenu(), which also waits out the
 * delay before outside taps are intercepted.
 */
#include "components/Menu.h"
#include "components/MenuItemEvent.h"
#include "components/MenuItemRenderer.h"
#include "platform/runtime/Clock.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/Button.h"
#include "platform/ui/DataGroup.h"
#include "platform/ui/Label.h"
#include "platform/ui/List.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/Stage.h"
#include "platform/ui/VerticalLayout.h"

#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace platform;

namespace {

// Kind cycles through 0, 1, 2, so among three entries only index 1 has Kind 1. The icon test
// relies on that.
QVariantList directories(int n) {
    QVariantList out;
    for (int i = 0; i < n; ++i)
        out << QVariantMap{{QStringLiteral("Name"), QStringLiteral("Directory %1").arg(i)}, {QStringLiteral("Kind"), i % 3}};
    return out;
}

class MenuTest : public ::testing::Test {
protected:
    // May be called again within a test. The stage is replaced before the collection, so the
    // earlier collection is still there while the earlier stage goes away. Picks and click counts
    // are not reset.
    void make(int count, int parentHeight = 1200) {
        stage = std::make_unique<Stage>();
        stage->resize(700, parentHeight);
        page = new UIComponent;
        auto* column = new VerticalLayout(page);
        column->setCrossAlign(BoxLayout::Align::Justify);
        items = std::make_unique<ArrayCollection>(directories(count));
        menu = new Menu;
        menu->setDataProvider(items.get());
        menu->setLabelField(QStringLiteral("Name"));
        menu->addEventListener(MenuItemEvent::ITEM_SELECTED, [this](Event& e) {
            auto& pick = static_cast<MenuItemEvent&>(e);
            // The name is taken from the item in the event, so a check of the pair proves that
            // index and item belong together.
            picks.append({pick.ItemIndex, pick.ItemObject.toMap().value(QStringLiteral("Name")).toString()});
        });
        other = new Button(QStringLiteral("Other"));
        other->addEventListener(MouseEvent::CLICK, [this](Event&) { ++otherClicks; });
        column->addWidget(menu);
        column->addWidget(other);
        stage->setContent(page);
        stage->show();
        settle();
    }
    // Resets the stage while the collection still exists. Left to the members' own destruction,
    // which runs in reverse order, the collection would go first. Flushing the deferred deletes
    // then keeps widgets from living on into the next test.
    void TearDown() override {
        stage.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Deferred deletes are posted events that wait for an event loop to handle them. None runs
    // here, so they are sent by hand.
    static void settle() {
        Clock::settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void tap(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // The box is open after the tap, but interception begins only after the delay. A test that
    // taps elsewhere without this wait would not exercise it.
    void openMenu() {
        tap(menu->btnToggle());
        settle();
        Clock::advance(Menu::INTERCEPT_DELAY_MS);
        settle();
    }

    std::unique_ptr<Stage> stage;
    std::unique_ptr<ArrayCollection> items;
    UIComponent* page = nullptr;
    Menu* menu = nullptr;
    Button* other = nullptr;
    QList<QPair<int, QString>> picks;
    int otherClicks = 0;
};

TEST_F(MenuTest, TheOpenBoxIsSizedByItsRowsWithinTheParent) {
    make(3);
    EXPECT_EQ(menu->btnToggle()->label(), QStringLiteral("Choose"));
    openMenu();
    EXPECT_TRUE(menu->isOpen());
    // Three rows of 80 make 240, and the box adds 2: 242.
    EXPECT_EQ(menu->listContainer()->height(), 242);
    tap(menu->btnToggle());
    EXPECT_FALSE(menu->isOpen());

    // Twenty rows of 80 would need 1600, more than the parent has, so the space left under the
    // toggle decides the height.
    make(20, 1000);
    // Fixes the toggle at 80, so the expected height does not depend on its natural size.
    menu->btnToggle()->setFixedHeight(80);
    settle();
    openMenu();
    EXPECT_EQ(menu->listContainer()->height(), 922) << "1000 - 80 + 2";
}

TEST_F(MenuTest, APickRaisesItsIndexAndItemShowsItsTextAndCloses) {
    make(3);
    openMenu();
    EXPECT_TRUE(menu->isIntercepting());
    ItemRenderer* second = menu->list()->dataGroup()->rendererAt(1);
    ASSERT_NE(second, nullptr);
    tap(second);
    // Leaves the test if nothing was picked, as picks[0] below would be out of range.
    ASSERT_EQ(picks.size(), 1);
    EXPECT_EQ(picks[0], qMakePair(1, QStringLiteral("Directory 1")));
    EXPECT_EQ(menu->btnToggle()->label(), QStringLiteral("Directory 1"));
    EXPECT_FALSE(menu->isOpen());
    EXPECT_FALSE(menu->isIntercepting());
    EXPECT_EQ(menu->selectedIndex(), 1) << "the selection survives closing";

    // The chosen row carries the tick; the others do not.
    openMenu();
    auto* row = static_cast<MenuItemRenderer*>(menu->list()->dataGroup()->rendererAt(1));
    EXPECT_TRUE(row->tick()->isVisible());
    EXPECT_FALSE(static_cast<MenuItemRenderer*>(menu->list()->dataGroup()->rendererAt(0))->tick()->isVisible());
}

TEST_F(MenuTest, ATapElsewhereWhileOpenOnlyClosesTheMenu) {
    make(3);
    openMenu();
    tap(other);
    EXPECT_EQ(otherClicks, 0) << "the tapped control never receives it";
    EXPECT_FALSE(menu->isOpen());
    EXPECT_TRUE(picks.isEmpty());
    // No time passes between the two taps, so interception must end together with the closing and
    // not after a delay.
    tap(other);
    EXPECT_EQ(otherClicks, 1) << "once closed, taps reach their controls again";

    // A tap on the toggle while open only closes the box.
    openMenu();
    tap(menu->btnToggle());
    EXPECT_FALSE(menu->isOpen());
    settle();
    tap(other);
    EXPECT_EQ(otherClicks, 2);
}

TEST_F(MenuTest, WritingSelectedIndexChangesTheLabelAndRaisesNothing) {
    make(3);
    // Works with the box never opened: the label comes from the data, not from a row.
    menu->setSelectedIndex(2);
    EXPECT_EQ(menu->btnToggle()->label(), QStringLiteral("Directory 2"));
    EXPECT_EQ(menu->selectedIndex(), 2);
    EXPECT_TRUE(picks.isEmpty());
    // Replaces the first item by a null value before selecting it. Index 2 was selected, so
    // selecting 0 is a real change.
    items->setItemAt(QVariant(), 0);
    menu->setSelectedIndex(0);
    EXPECT_EQ(menu->btnToggle()->label(), QStringLiteral("Choose")) << "a null item shows the choose text";
}

TEST_F(MenuTest, RowsShowTheIconTheFunctionGivesAndNoneForNull) {
    make(3);
    menu->setIconFunction([](const QVariant& item) {
        return item.toMap().value(QStringLiteral("Kind")).toInt() == 1 ? QStringLiteral(":/assets/icons/Office_36.svg")
                                                                        : QString();
    });
    openMenu();
    auto rowAt = [&](int i) { return static_cast<MenuItemRenderer*>(menu->list()->dataGroup()->rendererAt(i)); };
    // isVisible() is true only if the parents are visible too, so the icons are checked with the
    // box open.
    EXPECT_FALSE(rowAt(0)->swfIcon()->isVisible());
    EXPECT_TRUE(rowAt(1)->swfIcon()->isVisible());
    EXPECT_EQ(rowAt(1)->height(), 80);
}

TEST_F(MenuTest, EveryEntryIsPaintedWhenTheBoxOpens) {
    // A picture of the screen taken while the box is closed (a transition's snapshot, a
    // screenshot) lays out the hidden box with painting held back: rows made then must still paint.
    make(4);
    (void)stage->grab();
    openMenu();
    const QImage shot = menu->grab().toImage();
    // The box, the rows and the label areas are all compared in the menu's coordinates, which are
    // those of the picture as well.
    const QRect box(menu->listContainer()->pos(), menu->listContainer()->size());
    for (int i = 0; i < 4; ++i) {
        auto* row = static_cast<MenuItemRenderer*>(menu->list()->dataGroup()->rendererAt(i));
        ASSERT_NE(row, nullptr) << i;
        const QRect area(row->mapTo(menu, QPoint()), row->size());
        EXPECT_TRUE(box.contains(area)) << "row " << i << " lies inside the open box";
        const QRect text(row->labelDisplay()->mapTo(menu, QPoint()), row->labelDisplay()->size());
        int ink = 0;
        for (int y = text.top(); y <= text.bottom(); ++y)
            for (int x = text.left(); x <= text.right(); ++x)
                if (qGray(shot.pixel(x, y)) < 128) ++ink;
        EXPECT_GT(ink, 20) << "the text of row " << i << " is painted";
    }
}

} // namespace
