/*
 * Checks how popups open over a stage, take taps and the back key, and go away again. The fixture
 * shows a navigator with two screens, so a back key that gets past the popups can be seen as a
 * drop in its length from 2 to 1. Opening and closing are requested at once but reported on the
 * next turn, so tests call nextTurn() between an action and the events they expect. The last test
 * stands outside the fixture and destroys the stage itself.
 */
#include "UiTestSupport.h"
#include "platform/runtime/Clock.h"
#include "platform/ui/ActionBar.h"
#include "platform/ui/Button.h"
#include "platform/ui/KeyboardEvent.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/PopUp.h"
#include "platform/ui/PopUpEvent.h"
#include "platform/ui/Stage.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewNavigator.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace platform;

namespace {

class PlainScreen : public View {
    Q_OBJECT
};

class PopUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        stage = std::make_unique<Stage>();
        nav = new ViewNavigator;
        stage->setContent(nav);
        nav->setFirstView(ViewClass::of<PlainScreen>());
        // Pushed without a transition and then settled, so the second screen is the active view
        // before a test starts. Read earlier, activeView() might not give the screen that is to
        // own the popups.
        nav->pushView(ViewClass::of<PlainScreen>(), {}, {}, ViewTransition::none());
        stage->show();
        Clock::settle();
        view = nav->activeView();
    }
    void TearDown() override {
        stage.reset();
        // Deletions put off with deleteLater() are carried out here, so that no popup of this test
        // lives on into the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Settling comes first because it completes pending openings and closings; the deletions these
    // ask for are delivered after it. In the other order a closed popup would still exist on
    // return.
    static void nextTurn() {
        Clock::settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A popup that records its two events.
    PopUp* makePopUp(QStringList& heard) {
        // The popup starts without a parent, so a test that never gets it open must delete it. The
        // listeners write to the caller's list, which must outlive the events. The commit flag is
        // printed as 1 or 0, and missing data as nothing.
        auto* p = new PopUp;
        p->addElement(new Label(QStringLiteral("Are you sure?")));
        p->addEventListener(PopUpEvent::OPEN, [&heard](Event&) { heard << QStringLiteral("open"); });
        p->addEventListener(PopUpEvent::CLOSE, [&heard](Event& e) {
            auto& c = static_cast<PopUpEvent&>(e);
            heard << QStringLiteral("close commit=%1 data=%2").arg(c.commit()).arg(c.data().toString());
        });
        return p;
    }

    std::unique_ptr<Stage> stage;
    ViewNavigator* nav = nullptr;
    View* view = nullptr;
};

TEST_F(PopUpTest, OpensAsAnOverlayInsideTheWindowPlacedInStageCoordinates) {
    QStringList heard;
    PopUp* p = makePopUp(heard);
    p->open(view, true);
    EXPECT_TRUE(p->isOpen());
    EXPECT_TRUE(heard.isEmpty()) << "opening completes on the next turn";
    EXPECT_EQ(p->parentWidget(), stage.get());
    EXPECT_FALSE(p->isWindow());
    EXPECT_EQ(stage->topPopUp(), p);

    // The owner's place on the stage is what placement formulas start from: here the screen
    // under the action bar, as wide as the window.
    const QRect owner = p->ownerRect();
    EXPECT_EQ(owner, QRect(QPoint(0, nav->actionBar()->height()), view->size()));
    // Eight tenths of the owner's width, centred: an owner 750 wide gives 600, with 75 left on
    // either side.
    const int w = owner.width() * 8 / 10;
    const int h = 300;
    p->setGeometry((owner.width() - w) / 2, (owner.height() - h) / 2 + 134, w, h);
    EXPECT_TRUE(stage->rect().contains(p->geometry()));
    EXPECT_EQ(p->mapTo(stage.get(), QPoint(0, 0)), QPoint((owner.width() - w) / 2, (owner.height() - h) / 2 + 134));

    // Drawn over the content: the window's picture at the popup's centre is the popup's, not the screen's.
    const QWidget* atCentre = stage->childAt(p->geometry().center());
    ASSERT_NE(atCentre, nullptr);
    EXPECT_TRUE(atCentre == p || p->isAncestorOf(atCentre));

    nextTurn();
    EXPECT_EQ(heard, QStringList{"open"});
    // The first call settles the outcome: the event below carries commit=1 and "yes", not the
    // false of the second call.
    p->close(true, QStringLiteral("yes"));
    p->close(false);  // closing again does nothing
    EXPECT_EQ(heard, QStringList{"open"}) << "closing completes on the next turn";
    QPointer<PopUp> guard(p);
    nextTurn();
    EXPECT_EQ(heard, (QStringList{"open", "close commit=1 data=yes"}));
    EXPECT_FALSE(guard) << "a closed popup is deleted";
    EXPECT_EQ(stage->topPopUp(), nullptr);
    EXPECT_EQ(stage->findChild<QWidget*>(QStringLiteral("modalMask")), nullptr);
}

TEST_F(PopUpTest, WithoutAnOwnerOnAStageNothingIsShownOrRaised) {
    QStringList heard;
    PopUp* p = makePopUp(heard);
    // Neither no owner nor a widget outside a stage gives the popup a place to open, so it stays
    // with the test, which deletes it below.
    p->open(nullptr);
    QWidget loose;
    p->open(&loose);
    nextTurn();
    EXPECT_FALSE(p->isOpen());
    EXPECT_TRUE(heard.isEmpty());
    delete p;
}

TEST_F(PopUpTest, BackKeyClosesOnlyTheTopPopupAndIsHandled) {
    QStringList lower, upper;
    PopUp* a = makePopUp(lower);
    PopUp* b = makePopUp(upper);
    a->setCloseOnBackKey(true);
    b->setCloseOnBackKey(true);
    a->open(view, true);
    b->open(view, true);
    nextTurn();
    // The key goes to the screen beneath both popups, yet the one opened last closes. One press is
    // used up by one popup: the other stays open and the navigator keeps its two screens.
    QTest::keyClick(view, Qt::Key_Escape);
    nextTurn();
    EXPECT_EQ(upper, (QStringList{"open", "close commit=0 data="}));
    EXPECT_EQ(lower, QStringList{"open"});
    EXPECT_EQ(nav->length(), 2) << "the screen beneath is not popped";
    EXPECT_EQ(stage->topPopUp(), a);

    // A popup that ignores the back key leaves it to the application.
    a->setCloseOnBackKey(false);
    QTest::keyClick(view, Qt::Key_Escape);
    // The navigator pops its screen with a transition this time, so the clock has to run for the
    // full duration before the length reads 1.
    Clock::advance(ViewTransition::kDefaultDuration);
    EXPECT_EQ(lower, QStringList{"open"});
    EXPECT_EQ(nav->length(), 1);
    a->close();
    nextTurn();
}

TEST_F(PopUpTest, ApplicationHandlerRegisteredFirstSeesTheBackKeyFirst) {
    int appSaw = 0;
    // Added before the popup opens, so it runs ahead of the popup's own listener.
    // stopImmediatePropagation() keeps the key from that listener, and preventDefault() turns off
    // the default handling.
    stage->addEventListener(KeyboardEvent::KEY_DOWN, [&](Event& e) {
        auto& k = static_cast<KeyboardEvent&>(e);
        if (!k.isBackKey()) return;
        ++appSaw;
        k.preventDefault();
        k.stopImmediatePropagation();
    });
    QStringList heard;
    PopUp* p = makePopUp(heard);
    p->setCloseOnBackKey(true);
    p->open(view);
    nextTurn();
    stage->dispatchBackKey();
    nextTurn();
    EXPECT_EQ(appSaw, 1);
    EXPECT_TRUE(p->isOpen()) << "the application acted, so the popup never saw the key";
    p->close();
    nextTurn();
}

TEST_F(PopUpTest, TapsOutsideCloseAndTapsInsideStopThere) {
    QStringList heard;
    PopUp* p = makePopUp(heard);
    auto* inside = new Button(QStringLiteral("OK"));
    p->addElement(inside);
    p->setCloseOnTap(PopUp::TapClose::Outside);
    p->open(view, true);
    p->setGeometry(100, 400, 500, 300);
    nextTurn();
    QTest::mouseClick(inside, Qt::LeftButton);
    nextTurn();
    EXPECT_TRUE(p->isOpen());
    // Outside, on the mask of the modal popup.
    QWidget* mask = stage->findChild<QWidget*>(QStringLiteral("modalMask"));
    ASSERT_NE(mask, nullptr);
    QTest::mouseClick(mask, Qt::LeftButton, {}, QPoint(20, 20));
    nextTurn();
    EXPECT_EQ(heard, (QStringList{"open", "close commit=0 data="}));
}

TEST_F(PopUpTest, TapAnywhereClosesEvenOnThePopup) {
    QStringList heard;
    PopUp* p = makePopUp(heard);
    auto* text = new Button(QStringLiteral("message"));
    p->addElement(text);
    p->setCloseOnTap(PopUp::TapClose::Anywhere);
    p->open(view);
    p->setGeometry(100, 400, 500, 300);
    nextTurn();
    // The button lies inside the popup; with TapClose::Outside such a tap leaves the popup open,
    // here it closes it.
    QTest::mouseClick(text, Qt::LeftButton);
    nextTurn();
    EXPECT_EQ(heard.last(), QStringLiteral("close commit=0 data="));
}

TEST_F(PopUpTest, ModalMaskTakesTapsMeantForTheContentBeneath) {
    auto* beneath = new Button(QStringLiteral("beneath"), view);
    beneath->setGeometry(10, 10, 200, 80);
    beneath->show();
    int clicks = 0;
    beneath->addEventListener(MouseEvent::CLICK, [&](Event&) { ++clicks; });
    QTest::mouseClick(beneath, Qt::LeftButton);
    ASSERT_EQ(clicks, 1);

    QStringList heard;
    PopUp* p = makePopUp(heard);
    p->open(view, true);
    // The popup is kept clear of the button, so only the mask can cover it. The test asks
    // childAt() because a QTest click is delivered straight to the widget it names and would pass
    // the mask by.
    p->setGeometry(100, 600, 500, 300);
    nextTurn();
    const QPoint onButton = beneath->mapTo(stage.get(), QPoint(20, 20));
    QWidget* hit = stage->childAt(onButton);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->objectName(), QStringLiteral("modalMask"));
    p->close();
    nextTurn();
    QWidget* after = stage->childAt(onButton);
    EXPECT_TRUE(after == beneath || beneath->isAncestorOf(after));
}

TEST_F(PopUpTest, PopupDeletedWhileOpenLeavesTheStageClean) {
    QStringList heard;
    PopUp* p = makePopUp(heard);
    p->setCloseOnBackKey(true);
    p->open(view, true);
    nextTurn();
    delete p;
    nextTurn();
    EXPECT_EQ(stage->topPopUp(), nullptr);
    EXPECT_EQ(stage->findChild<QWidget*>(QStringLiteral("modalMask")), nullptr);
    // The navigator popping a screen shows that the key reached the default handling.
    stage->dispatchBackKey();  // no listener of the dead popup runs
    Clock::advance(ViewTransition::kDefaultDuration);
    EXPECT_EQ(nav->length(), 1);
}

} // namespace

#include "PopUpTest.moc"

// An open popup is a child of the stage. Qt deletes remaining children from the base class
// destructor, when the Stage part is already gone, so the popup's own cleanup may not call back
// into it. The QPointer turns null once the popup is deleted.
TEST(PopUpLifetime, StageDestroyedWithPopupOpen) {
    auto stage = std::make_unique<platform::Stage>();
    stage->resize(750, 1334);
    auto* owner = new QWidget(stage.get());
    auto* popup = new platform::PopUp;
    QPointer<platform::PopUp> watch(popup);
    popup->open(owner, true);
    platform::Clock::settle();
    ASSERT_EQ(stage->popUps().size(), 1);
    stage.reset();  // must not reach a half-destroyed stage (UBSan would stop here)
    EXPECT_TRUE(watch.isNull());
}
