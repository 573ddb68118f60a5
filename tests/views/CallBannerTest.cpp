/*
 * Follows the call banner through a call: the fixture brings in and reports calls, a tab other
 * than the call screen is opened, and the banner there is checked for visibility, text, layout and
 * pulse. The banner takes its state from the softphone's events while it is on the stage, and
 * looks at the situation afresh when it is put back. Tapping it leads to the call screen, which
 * has no banner of its own.
 */
#include "CallScreensFixture.h"

#include "platform/ui/Label.h"

#include <QLayout>
#include "events/SipCallEvent.h"
#include "views/BaseView.h"
#include "views/CallBanner.h"
#include "views/ContactsView.h"
#include "views/HomepageView.h"

namespace {

class Banner : public CallScreensFixture {
protected:
    // Looked up again on each call because a change of tab changes the active view. Null for a
    // screen without a banner.
    CallBanner* banner() const {
        auto* view = qobject_cast<BaseView*>(active());
        return view ? view->callBanner() : nullptr;
    }
    // The tab is changed last, once the call is in progress, because the call screen itself has no
    // banner to look at.
    void callOnOtherTab() {
        incoming(QStringLiteral("c1"), QStringLiteral("01632960123"));
        handler->answer(QStringLiteral("c1"));
        report(QStringLiteral("c1"), CallState::IN_CALL);
        main->showHomepageTab();
        settle();
    }
};

TEST(CallBannerPulse, HoldsFullThenFadesToFortyPercentAndBackOverFourSeconds) {
    struct Case {
        int ms;
        double opacity;
    };
    // Full until 1000 ms, down to 0.4 at 2500, back to 1 at 4000. Halfway down, at 1750, and
    // halfway up, at 3250, it is (1 + 0.4) / 2 = 0.7.
    for (const Case& c : {Case{0, 1}, Case{1000, 1}, Case{1750, 0.7}, Case{2500, 0.4}, Case{3250, 0.7}, Case{4000, 1}})
        EXPECT_NEAR(CallBanner::pulseOpacity(c.ms), c.opacity, 1e-9) << c.ms;
    // Eased: slow at each end of a stretch.
    EXPECT_GT(CallBanner::pulseOpacity(1100), 0.99);
    // A straight line would give 0.96 at 1100 and 0.44 at 2400, so these two bounds fail without
    // easing.
    EXPECT_LT(CallBanner::pulseOpacity(2400), 0.41);
}

TEST_F(Banner, HiddenWithoutACallOrWithTheSoftphoneDisabled) {
    main->showHomepageTab();
    settle();
    ASSERT_NE(banner(), nullptr);
    EXPECT_FALSE(banner()->isVisible());
    EXPECT_FALSE(banner()->includeInLayout());
    incoming(QStringLiteral("c1"), QStringLiteral("01632960123"));
    // There is a call now, so only the preference keeps the banner hidden, both on activation and
    // when the next call event arrives.
    prefs().IsSoftphoneEnabled = false;
    main->showHomepageTab();
    settle();
    EXPECT_FALSE(banner()->isVisible());
    report(QStringLiteral("c1"), CallState::IN_CALL);
    EXPECT_FALSE(banner()->isVisible());
}

TEST_F(Banner, ACallShowsItOnOtherScreensPushingTheContentDownAndPulsing) {
    main->showHomepageTab();
    settle();
    // Item 0 of the column is the banner and item 1 the content below it. Its top is measured
    // while the banner is hidden, for comparison later.
    QWidget* second = banner()->parentWidget()->layout()->itemAt(1)->widget();
    ASSERT_NE(second, nullptr);
    const int topWithout = second->geometry().top();
    callOnOtherTab();
    CallBanner* b = banner();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->Message(), text("Softphone_ReturnToCall"));
    EXPECT_EQ(b->lblMessage()->text(), text("Softphone_ReturnToCall"));
    settle();
    second = b->parentWidget()->layout()->itemAt(1)->widget();
    EXPECT_EQ(second->geometry().top(), topWithout + b->height());
    EXPECT_TRUE(b->isPulsing());
    advance(2500);
    EXPECT_NEAR(b->lblMessage()->alpha(), 0.4, 0.05);
    // These 1500 ms complete the first round of 4000; the next 2500 reach the low point of the
    // second.
    advance(1500);
    advance(2500);  // the second round, without end
    EXPECT_NEAR(b->lblMessage()->alpha(), 0.4, 0.05);
    // A new event restarts it at full opacity.
    report(QStringLiteral("c1"), CallState::IN_CALL);
    EXPECT_NEAR(b->lblMessage()->alpha(), 1, 0.02);
    // This shows a true restart: had the old round run on, it would now be 5000 ms past its
    // start's 4000-ms cycle, at 1000 ms of a new one and back at full opacity.
    advance(2500);
    EXPECT_NEAR(b->lblMessage()->alpha(), 0.4, 0.05);
    // The last call ends: hidden, out of the layout, the pulse ended at full opacity.
    report(QStringLiteral("c1"), CallState::COMPLETED);
    b = banner();
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->isVisible());
    EXPECT_FALSE(b->includeInLayout());
    EXPECT_FALSE(b->isPulsing());
    EXPECT_DOUBLE_EQ(b->lblMessage()->alpha(), 1);
}

TEST_F(Banner, DuringATransferItAsksForTheDestinationAndATapAbandonsItBeforeOpeningTheCall) {
    callOnOtherTab();
    main->showCallTab();
    settle();
    tap(callScreen()->btnTransfer());
    report(QStringLiteral("c1"), CallState::LOCAL_HELD);
    ASSERT_EQ(selected(), Main::TAB_CONTACTS);
    ASSERT_NE(banner(), nullptr);
    EXPECT_TRUE(banner()->isVisible());
    EXPECT_EQ(banner()->Message(), text("Softphone_SelectDestination"));
    // Emptied so that sent() lists only what the tap causes: one Retrieve, which takes the held
    // call back.
    gateway.commands.clear();
    tap(banner());
    EXPECT_EQ(sent(), QStringList{QStringLiteral("Retrieve c1")});
    EXPECT_EQ(handler->TransferState(), 0);
    EXPECT_EQ(selected(), Main::TAB_SOFTPHONE_CALL);
    EXPECT_TRUE(activeIs<SoftphoneCallView>());
}

TEST_F(Banner, FollowsEventsOnlyWhileOnTheStage) {
    callOnOtherTab();
    CallBanner* b = banner();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isSubscribed());
    // Dispatched directly on the Softphone, so the banner's own subscription is what is tested and
    // the call itself stays as it was.
    const auto event = [] {
        SipCallEvent e(QString::fromLatin1(SipCallEvent::CALL_STATE_CHANGED), QStringLiteral("c1"), CallState::IN_CALL);
        Softphone::Instance().dispatchEvent(e);
        settle();
    };
    // Taken off the stage, it no longer hears the calls.
    QPointer<QWidget> parent = b->parentWidget();
    // Without a parent the banner belongs to nobody, so it must be put back or deleted by the
    // test.
    b->setParent(nullptr);
    settle();
    EXPECT_FALSE(b->isSubscribed());
    prefs().IsSoftphoneEnabled = false;  // a listening banner would hide now
    event();
    EXPECT_TRUE(b->isPulsing());
    EXPECT_EQ(b->Message(), text("Softphone_ReturnToCall"));
    // Back on the stage it shows how things stand and follows again.
    ASSERT_TRUE(parent);
    b->setParent(parent);
    settle();
    EXPECT_TRUE(b->isSubscribed());
    // The preference is still off, so the check on return stops the pulse that had gone on while
    // the banner was away.
    EXPECT_FALSE(b->isPulsing());
    prefs().IsSoftphoneEnabled = true;
    event();
    EXPECT_TRUE(b->isPulsing());
    b->deleteLater();
}

TEST_F(Banner, GoesWhenTheCallsAreDroppedAtTheEndOfAnOutage) {
    callOnOtherTab();
    ASSERT_TRUE(banner()->isVisible());
    // Reconnecting is made to fail, so the outage lasts. At 1000 ms the call is still kept; by
    // 10000 in all it has been dropped, and the banner must go with it.
    gateway.autoFail = true;
    gateway.drop();
    advance(1000);
    EXPECT_TRUE(handler->HasCall());  // kept while the gateway may come back
    EXPECT_TRUE(banner()->isVisible());
    advance(9000);
    ASSERT_FALSE(handler->HasCall());
    ASSERT_NE(banner(), nullptr);
    EXPECT_FALSE(banner()->isVisible());
    EXPECT_FALSE(banner()->isPulsing());
}

TEST_F(Banner, TheCallScreenHasNone) {
    // A call is present, so the missing banner is due to the screen and not to there being nothing
    // to show.
    incoming(QStringLiteral("c1"), QStringLiteral("01632960123"));
    ASSERT_TRUE(activeIs<SoftphoneCallView>());
    EXPECT_EQ(callScreen()->callBanner(), nullptr);
}

} // namespace
