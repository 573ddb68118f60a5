/*
 * Loads screens into the shell and checks what BaseView adds to each: the column with the call
 * banner, the not-connected strip, the loading overlay and the handling of the soft keyboard.
 * Tests move time on with advance(ms) and let pending work finish with settle(), so checks on
 * either side of a time-out show when it fires. Session and communication errors reach the views
 * through the WCF singleton, which is reset around every test. The helpers look up the active
 * screen on each call, so they follow a change of tab.
 */
#include "ShellFixture.h"

#include "Preferences.h"
#include "WCF.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/VerticalLayout.h"
#include "platform/ui/Group.h"
#include "platform/ui/Scroller.h"
#include "platform/ui/Viewport.h"
#include "views/BaseView.h"
#include "views/ErrorNotification.h"
#include "views/HomepageView.h"
#include "views/SoftphoneCallView.h"

namespace {

// Read from the resource bundle, so the tests don't depend on the wording.
QString notConnected() {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("NotConnected"));
}

// A screen with nothing of its own but a label, so that what the base view does is all there is.
class PlainScreen : public BaseView {
    Q_OBJECT
public:
    // The label takes all the height the column has to give, which lets the first test compare its
    // geometry with the whole view. Q_OBJECT in a .cpp file needs the .moc include at the end of
    // the file.
    PlainScreen() {
        auto* label = new platform::Label(QStringLiteral("Plain"), this);
        label->setPercentHeight(100);
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        contentLayout()->addWidget(label);
    }
};

} // namespace

class BaseViewTest : public ShellFixture {
protected:
    // WCF is reset before the shell is built, so the first view does not start with an earlier
    // test's session or error. TearDown goes the other way round: the shell's views go first, then
    // the state they used.
    void SetUp() override {
        WCF::resetInstance();
        ShellFixture::SetUp();
    }
    void TearDown() override {
        ShellFixture::TearDown();
        WCF::resetInstance();
    }
    // Null when the active screen is not a BaseView. strip() does not check for that, so it may
    // only be called with a BaseView showing.
    BaseView* view() const { return qobject_cast<BaseView*>(active()); }
    ErrorNotification* strip() const { return view()->errorNotification(); }
};

TEST_F(BaseViewTest, FirstActivationMakesOneColumnWithTheBannerFirstAndTheStripOverTheContent) {
    main->LoadView(platform::ViewClass::of<PlainScreen>(), {}, 0);
    settle();
    ASSERT_NE(view(), nullptr);
    EXPECT_TRUE(view()->isSetUp());
    ASSERT_NE(view()->callBanner(), nullptr);
    EXPECT_EQ(view()->contentLayout()->itemAt(0)->widget(), view()->callBanner());
    EXPECT_EQ(view()->contentLayout()->gap(), 0);
    // No call handler before the first session: the banner takes no room.
    EXPECT_FALSE(view()->callBanner()->includeInLayout());
    ASSERT_NE(strip(), nullptr);
    EXPECT_FALSE(strip()->includeInLayout());
    // The strip lies over the top of the content and not in the column: it starts at the origin,
    // while the label below is expected to fill the whole view.
    EXPECT_EQ(strip()->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(strip()->width(), view()->width());
    // The client area comes to 1139, and viewHeight() is a further 40 less, 1099.
    EXPECT_EQ(view()->clientAreaHeight(), 1334 - 102 - 93);
    EXPECT_EQ(view()->viewHeight(), 1334 - 102 - 93 - 40);
    // The screen's own content fills the column.
    auto labels = view()->findChildren<platform::Label*>(QString(), Qt::FindDirectChildrenOnly);
    // Only direct children are searched, so labels inside the banner or the strip cannot be taken
    // for the screen's own.
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_TRUE(labels.first()->isVisible());
    EXPECT_EQ(labels.first()->geometry(), view()->rect()) << labels.first()->geometry().width() << "x"
                                                          << labels.first()->geometry().height();
}

TEST_F(BaseViewTest, TheCallScreenHasNoBanner) {
    main->showCallTab();
    settle();
    ASSERT_NE(qobject_cast<SoftphoneCallView*>(active()), nullptr);
    EXPECT_EQ(view()->callBanner(), nullptr);
}

TEST_F(BaseViewTest, WithoutASessionAFreshActivationWarnsAfterTheTimeOutThenAtOnce) {
    // The application was never activated: a fresh activation waits for the server's time-out.
    advance(9900);
    EXPECT_FALSE(strip()->isVisible());
    // 9900 ms and then 200 more bracket a time-out of 10000 ms: still hidden at 9900, shown by
    // 10100.
    advance(200);
    EXPECT_TRUE(strip()->isVisible());
    EXPECT_EQ(strip()->ErrorMessage(), notConnected());
    EXPECT_DOUBLE_EQ(strip()->alpha(), 1.0);

    // A later activation, long after the application's: the check runs now, on the next frame.
    main->lastActivated = platform::Clock::now().addSecs(-60);
    // Activation 60 seconds ago is past the time-out, so settle() is enough here; no advance of 10
    // seconds is needed.
    main->showContactsTab();
    settle();
    EXPECT_TRUE(strip()->isVisible());
    EXPECT_EQ(strip()->ErrorMessage(), notConnected());
}

TEST_F(BaseViewTest, AnEarlierCommunicationErrorKeepsItsTextAndANewSessionHidesTheStrip) {
    main->LoadView(platform::ViewClass::of<PlainScreen>(), {}, 0);
    settle();
    WCF::RaiseError(QStringLiteral("The server did not answer."));
    // The strip shows the error by itself and has hidden it again by 6000 ms. With the 4100 that
    // follow, the clock stands at 10100, just past the connection check.
    advance(6000);
    EXPECT_FALSE(strip()->isVisible());
    // The check after the time-out shows that error's text again, not the warning's.
    advance(4100);
    EXPECT_TRUE(strip()->isVisible());
    EXPECT_EQ(strip()->ErrorMessage(), QStringLiteral("The server did not answer."));

    // The id is set before the event goes out, so a handler that looks at the session finds it
    // there. The strip must be hidden as soon as dispatchEvent() returns; there is no settle in
    // between.
    WCF::Instance().setSessionID(QStringLiteral("s"));
    WCF::Instance().dispatchEvent(platform::Event(QString::fromLatin1(WCF::SESSION_CREATED)));
    EXPECT_FALSE(strip()->isVisible());

}

TEST_F(BaseViewTest, TheWarningIsOffForScreensThatTurnItOff) {
    // Cleared after the view was activated, with the check still to come, so turning it off late
    // must work too. 20000 ms is twice the time-out.
    view()->connectionWarningEnabled = false;
    advance(20000);
    EXPECT_FALSE(strip()->isVisible());
    // The strip still shows communication errors by itself.
    WCF::RaiseError(QStringLiteral("Unable to sign in to the server."));
    advance(50);
    EXPECT_TRUE(strip()->isVisible());
}

// ---- loading overlay ----------------------------------------------------------------------------------

TEST_F(BaseViewTest, LoadingOverlayDelayTimeOutAndReplacement) {
    BaseView* v = view();
    v->ShowLoading();
    advance(50);
    v->HideLoading();
    // Long enough for a delayed overlay to appear if HideLoading() had not cancelled it.
    advance(500);
    EXPECT_EQ(v->loadingDimmer(), nullptr) << "hidden within the delay: never shown";

    // Even a delay of 0 goes through the timer, so callers can't count on the overlay being there
    // when ShowLoading() returns.
    v->ShowLoading(QString(), 0);
    EXPECT_EQ(v->loadingDimmer(), nullptr) << "not synchronous";
    advance(0);
    ASSERT_NE(v->loadingDimmer(), nullptr);
    ASSERT_NE(v->loadingSpinner(), nullptr);
    EXPECT_EQ(v->loadingSpinner()->size(), QSize(52, 52));
    // One pixel is allowed for rounding when the view's size is odd.
    EXPECT_LE((v->loadingSpinner()->geometry().center() - v->rect().center()).manhattanLength(), 1);
    v->HideLoading();
    settle();
    EXPECT_EQ(v->loadingDimmer(), nullptr);

    v->ShowLoading(QStringLiteral("first"));
    advance(50);
    // The arguments are message, delay and time-out. This call comes 50 ms into the first one's
    // wait and must replace it, leaving one overlay with the second message.
    v->ShowLoading(QStringLiteral("Saving your profile"), 100, 0);
    advance(100);
    ASSERT_NE(v->loadingMessage(), nullptr);
    // Searched by object name because loadingDimmer() returns one pointer and would not reveal a
    // second overlay.
    EXPECT_EQ(v->findChildren<platform::UIComponent*>(QStringLiteral("loadingDimmer")).size(), 1);
    auto labels = v->loadingMessage()->findChildren<platform::Label*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first()->text(), QStringLiteral("Saving your profile"));
    advance(60000);
    EXPECT_NE(v->loadingMessage(), nullptr) << "a time-out of 0 stays";
    v->HideLoading();

    v->ShowLoading();
    advance(100);
    ASSERT_NE(v->loadingDimmer(), nullptr);
    // The time-out runs from when the overlay appears, not from the call. 100 + 9990 is 10090 ms
    // after ShowLoading() and the overlay is still up; at 10110 it is gone, which fits 100 ms of
    // delay plus 10000.
    advance(9990);
    EXPECT_NE(v->loadingDimmer(), nullptr);
    advance(20);
    settle();
    EXPECT_EQ(v->loadingDimmer(), nullptr);
}

// ---- soft keyboard ------------------------------------------------------------------------------------

// A screen that manages the keyboard itself: a scroller named "scroller" holding a tall column
// with a field near its bottom.
class KeyboardScreen : public BaseView {
    Q_OBJECT
public:
    // Twenty rows of 100 make a column at least 2000 high, taller than the 1139 of the client
    // area, so there is something to scroll. The bottom of row 12 lies at 1300 or lower, out of
    // sight until the view scrolls.
    KeyboardScreen() {
        useCustomKeyboardResizing = true;
        auto* scroller = new platform::Scroller(this);
        scroller->setObjectName(QStringLiteral("scroller"));
        scroller->setPercentHeight(100);
        auto* group = new platform::Group;
        for (int i = 0; i < 20; ++i) {
            auto* row = new platform::Label(QStringLiteral("row %1").arg(i));
            row->setFixedHeight(100);
            group->addElement(row);
            if (i == 12) field = row;
        }
        scroller->setViewport(group);
        contentLayout()->addWidget(scroller);
        // The local variable hides the member of the same name, hence this->.
        this->scroller = scroller;
    }
    platform::Scroller* scroller = nullptr;
    QWidget* field = nullptr;
};

TEST_F(BaseViewTest, TheKeyboardMakesTheTabBarGiveWayAndBringsTheFieldAboveIt) {
    main->tabHomepage()->pushView(platform::ViewClass::of<KeyboardScreen>());
    settle();
    auto* screen = qobject_cast<KeyboardScreen*>(active());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->tabBarVisible());
    screen->softKeyboardActivated(screen->field);
    EXPECT_TRUE(screen->isKeyboardUp());
    EXPECT_FALSE(screen->tabBarVisible());
    // The keyboard flag and the tab bar change at once, but the scroll position is only checked
    // after the layout has settled at its new height.
    settle();
    // The field's bottom now sits above the keyboard's top.
    const int fieldBottom = screen->field->mapTo(screen->scroller, QPoint(0, screen->field->height())).y();
    // The bottom edge was mapped into the scroller's coordinates, so it already includes the
    // scrolling. The extra 1 allows for rounding.
    EXPECT_LE(fieldBottom, screen->scroller->height() - BaseView::KEYBOARD_HEIGHT + 1);
    EXPECT_GT(screen->scroller->viewport()->verticalScrollPosition(), 0);

    // Closing needs no settle: flag, tab bar and scroll position are all back when the call
    // returns.
    screen->softKeyboardDeactivated();
    EXPECT_FALSE(screen->isKeyboardUp());
    EXPECT_TRUE(screen->tabBarVisible());
    EXPECT_EQ(screen->scroller->viewport()->verticalScrollPosition(), 0);
}

TEST_F(BaseViewTest, WithoutAScrollerTheKeyboardChangesNothing) {
    BaseView* v = view();
    // Neither the flag nor the tab bar may change here; a hidden tab bar with no scroller to
    // manage would gain the screen nothing.
    v->softKeyboardActivated(nullptr);
    EXPECT_FALSE(v->isKeyboardUp());
    EXPECT_TRUE(v->tabBarVisible());
}

#include "BaseViewTest.moc"
