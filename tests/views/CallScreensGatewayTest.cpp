/*
 * Drives the softphone screens with taps and checks both what they show and which commands the
 * simulator's gateway received. A tap goes through the call handler to the gateway, whose report
 * comes back to change the call's state and then the screen. Because that trip takes real time,
 * the tests wait for a state before they read a label or press the next button. Most end by
 * comparing the full command list, so an extra, missing or misplaced command fails them. Screens
 * can be replaced as calls change, so pointers to them are fetched again after such steps.
 */
#include "CallScreensGatewayFixture.h"

#include "Telephony.h"
#include "platform/ui/DataGroup.h"
#include "platform/ui/ItemRenderer.h"
#include "platform/ui/Label.h"
#include "views/BaseView.h"
#include "views/CallBanner.h"
#include "views/SipCallItemRenderer.h"

#include <QRegularExpression>

namespace {

// The dial pad, the call screen and the banner as the user drives them, with every command going
// over loopback RTMP to the simulator's gateway and every report coming back the same way.
class CallScreensOverGateway : public CallScreensGatewayFixture {
protected:
    QString state(int code) const {
        return platform::ResourceManager::Instance().getString(QStringLiteral("callStates"), QString::number(code));
    }
    // A call to 2001, who answers; the call screen shows it.
    QString callColleague() {
        // Meant for a test with no call up yet, since the wait asks for exactly one.
        Softphone::Instance().call(QStringLiteral("2001"));
        const bool up = waitUntil([&] { return handler->CallCount() == 1 && stateOf(handler->CurrentCallId()) == CallState::IN_CALL; });
        // An ASSERT cannot be used in a function that returns a value, so a failure is recorded
        // here and the caller goes on.
        EXPECT_TRUE(up);
        return handler->CurrentCallId();
    }
    // Looked up on each use, because the banner belongs to the screen that is active at that
    // moment. Null when that screen is not a BaseView.
    CallBanner* banner() const {
        auto* view = qobject_cast<BaseView*>(active());
        return view ? view->callBanner() : nullptr;
    }
    QStringList digitsReceived() const {
        QStringList out;
        for (const auto& c : rig->gateway.commands())
            if (c.name == u"SendDigits") out << c.args.value(0).toString();
        return out;
    }
};

TEST_F(CallScreensOverGateway, ThePadDialsTheCallComesUpOnTheCallScreenAndAnEmptyCallRedials) {
    // The number is static, so one left by an earlier test could otherwise be redialled here.
    Telephony::lastDialledNumber = QString();
    DialpadView* pad = open();
    ASSERT_NE(pad, nullptr);
    press(pad, QStringLiteral("2001"));
    tap(pad->btnCall());
    ASSERT_TRUE(waitUntil([&] { return stateOf(QStringLiteral("g1")) == CallState::IN_CALL; }));
    // The digits typed before the call go out as one number in a single command, and none is sent
    // as a tone.
    EXPECT_EQ(received(), QStringList{QStringLiteral("Call 2001")});
    EXPECT_EQ(selected(), Main::TAB_SOFTPHONE_CALL);
    ASSERT_NE(callScreen(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return callScreen()->lblStatus()->text() == QStringLiteral("00:00"); }, 3000));
    tap(callScreen()->btnEndCall());
    // Both ends must have let go of the call: the client's handler and the gateway's own list.
    ASSERT_TRUE(waitUntil([&] { return !handler->HasCall() && rig->gateway.calls().isEmpty(); }));
    EXPECT_EQ(received().last(), QStringLiteral("HangUp g1"));

    // Redial: the first press brings the last number back, the second dials it.
    pad = open();
    ASSERT_NE(pad, nullptr);
    // The button stays disabled for a time after a call is placed, so the limit is that time plus
    // two seconds.
    ASSERT_TRUE(waitUntil([&] { return pad->btnCall()->isEnabled(); }, DialpadView::CALL_REENABLE_MILLISECONDS + 2000));
    tap(pad->btnCall());
    EXPECT_EQ(pad->number(), QStringLiteral("2001"));
    tap(pad->btnCall());
    ASSERT_TRUE(waitUntil([&] { return stateOf(QStringLiteral("g2")) == CallState::IN_CALL; }));
    // Two calls for three presses of the button show that the first redial press only filled in
    // the number.
    EXPECT_EQ(received(), (QStringList{"Call 2001", "HangUp g1", "Call 2001"}));
}

TEST_F(CallScreensOverGateway, TonesTypedDuringACallReachTheGatewayInTheOrderPressed) {
    callColleague();
    main->showCallTab();
    settle();
    callScreen()->openDialpad();
    settle();
    auto* pad = qobject_cast<DialpadView*>(main->tabSoftphoneCall()->activeView());
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->lblInfo()->text(), QStringLiteral("Tones go to 2001"));
    press(pad, QStringLiteral("123#*9"));
    // Holding this key past the press-and-hold time types a plus, which is why the expected list
    // has "+" after the 9.
    holdFor(pad->keypad().at(DialpadView::HOLD_KEY_INDEX), ExtendedButton::PRESS_AND_HOLD_DELAY + 100);
    // Faster than the network: every press is sent before the first has arrived.
    QStringList expected{"1", "2", "3", "#", "*", "9", "+"};
    for (int i = 0; i < 30; ++i) {
        // The handler is called directly, with no event processing in between as a tap would have.
        // The 30 digits queue up behind the 7 from the keys, 37 in all.
        pad->btnKeypad_clickHandler(QString::number(i % 10));
        expected << QString::number(i % 10);
    }
    // Waiting for at least the expected number lets the comparison below report surplus digits
    // too.
    ASSERT_TRUE(waitUntil([&] { return digitsReceived().size() >= expected.size(); })) << digitsReceived().join(u',').toStdString();
    EXPECT_EQ(digitsReceived(), expected);
}

TEST_F(CallScreensOverGateway, ATransferGoesToTheNumberTypedOnThePadAndJoinsTheCalls) {
    const QString first = callColleague();
    main->showCallTab();
    settle();
    tap(callScreen()->btnTransfer());
    EXPECT_EQ(selected(), Main::TAB_CONTACTS);
    // Choosing transfer puts the first call on hold while the user looks for a number.
    ASSERT_TRUE(waitUntil([&] { return stateOf(first) == CallState::LOCAL_HELD; }));
    // The pad is given the contacts tab to return to, and here it offers the transfer button.
    DialpadView* pad = open({}, main->tabContacts());
    ASSERT_NE(pad, nullptr);
    EXPECT_TRUE(pad->btnTransfer()->isVisible());
    press(pad, QStringLiteral("2001"));
    tap(pad->btnTransfer());
    EXPECT_TRUE(topIs<SoftphoneCallView>(main->tabSoftphoneCall()));
    // The enquiry is a second call and becomes the current one, so its id can be read from the
    // handler only once it is up.
    ASSERT_TRUE(waitUntil([&] { return handler->CallCount() == 2 && stateOf(handler->CurrentCallId()) == CallState::IN_CALL; }));
    const QString enquiry = handler->CurrentCallId();
    ASSERT_NE(enquiry, first);
    main->showCallTab();
    settle();
    SoftphoneCallView* screen = callScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->btnCompleteTransfer()->isVisible());
    ASSERT_TRUE(screen->btnCompleteTransfer()->isEnabled());
    tap(screen->btnCompleteTransfer());
    // Completing the transfer joins the two parties and takes both calls off this phone, with no
    // hang-up command for either.
    ASSERT_TRUE(waitUntil([&] { return !handler->HasCall(); }));
    // Placing the enquiry holds every other call, the one already held included.
    EXPECT_EQ(received(),
              (QStringList{"Call 2001", "Hold " + first, "Hold " + first, "Call 2001", "TransferAnnounced " + first + " " + enquiry}));
    EXPECT_TRUE(rig->gateway.calls().isEmpty());
}

TEST_F(CallScreensOverGateway, TheCallScreenFollowsAWholeCallFromRingingToTheEnd) {
    const QString id = rig->gateway.callUser(QStringLiteral("2001"));
    ASSERT_TRUE(waitUntil([&] { return callScreen() && callScreen()->lblName()->text() == QStringLiteral("Alex Morgan"); }));
    EXPECT_EQ(selected(), Main::TAB_SOFTPHONE_CALL);
    SoftphoneCallView* screen = callScreen();
    EXPECT_TRUE(screen->btnAnswer()->isVisible());
    EXPECT_EQ(screen->lblStatus()->text(), state(CallState::RINGING));

    tap(screen->btnAnswer());
    ASSERT_TRUE(waitUntil([&] { return stateOf(id) == CallState::IN_CALL; }));
    // Fetched again in case answering replaced the screen.
    screen = callScreen();
    EXPECT_FALSE(screen->btnAnswer()->isVisible());
    EXPECT_TRUE(screen->btnEndCall()->isVisible());
    // The clock runs, second after second, from the state's own text before its first tick.
    EXPECT_EQ(screen->lblStatus()->text(), state(CallState::IN_CALL));
    for (const char* shown : {"00:00", "00:01", "00:02"})
        ASSERT_TRUE(waitUntil([&] { return screen->lblStatus()->text() == QLatin1String(shown); }, 2500)) << shown;

    tap(screen->btnHold());
    ASSERT_TRUE(waitUntil([&] { return stateOf(id) == CallState::LOCAL_HELD; }));
    EXPECT_TRUE(screen->btnRetrieve()->isVisible());
    EXPECT_EQ(screen->lblStatus()->text(), state(CallState::LOCAL_HELD));
    // The screen guards its buttons for a short time after a press, so the test waits 50 ms longer
    // than that before the next one.
    support::SoftphoneOnGateway::pump(SoftphoneCallView::PRESS_GUARD_MILLISECONDS + 50);
    tap(screen->btnRetrieve());
    ASSERT_TRUE(waitUntil([&] { return stateOf(id) == CallState::IN_CALL; }));
    // Retrieved, the clock goes on from the call's start.
    ASSERT_TRUE(waitUntil([&] {
        // The clock had reached 00:02 before the hold, so it must now be at 00:03 or later; one
        // that started over would show 00:00 first.
        return QRegularExpression(QStringLiteral("^00:0[3-9]$")).match(screen->lblStatus()->text()).hasMatch();
    }, 3000)) << screen->lblStatus()->text().toStdString();

    // A second caller: answering holds the first; a tap on the first's row switches back.
    const QString second = rig->gateway.callUser(QStringLiteral("2002"));
    ASSERT_TRUE(waitUntil([&] { return callScreen() && callScreen()->callList().size() == 2 && callScreen()->btnAnswer()->isVisible(); }));
    screen = callScreen();
    EXPECT_TRUE(screen->listCallSelection()->isVisible());
    tap(screen->btnAnswer());
    ASSERT_TRUE(waitUntil([&] { return stateOf(second) == CallState::IN_CALL && stateOf(id) == CallState::LOCAL_HELD; }));
    platform::ItemRenderer* firstRow = nullptr;
    for (platform::ItemRenderer* r : callScreen()->listCallSelection()->renderersInView()) {
        // The row is found by its call id, so the test does not depend on the order of the list.
        auto* row = qobject_cast<SipCallItemRenderer*>(r);
        if (row && row->call() && row->call()->CallID() == id) firstRow = r;
    }
    ASSERT_NE(firstRow, nullptr);
    tap(firstRow);
    ASSERT_TRUE(waitUntil([&] { return stateOf(id) == CallState::IN_CALL && stateOf(second) == CallState::LOCAL_HELD; }));
    EXPECT_EQ(handler->CurrentCallId(), id);

    // The first ends here, the second at the far end: no call is left on the screen.
    tap(callScreen()->btnEndCall());
    // Ending the current call leaves the second one, still held.
    ASSERT_TRUE(waitUntil([&] { return handler->CallCount() == 1; }));
    rig->gateway.hangUp(second);
    ASSERT_TRUE(waitUntil([&] { return !handler->HasCall(); }));
    // The return to the homepage may come a little after the last call is gone, so it has its own
    // wait.
    EXPECT_TRUE(waitUntil([&] { return selected() == Main::TAB_HOMEPAGE; }, 2000));
    // Each switch holds the running call before the other is accepted or retrieved. The second
    // call ended at the far end, so the only hang-up sent is for the first.
    EXPECT_EQ(received(), (QStringList{"Accept " + id, "Hold " + id, "Retrieve " + id, "Hold " + id, "Accept " + second,
                                       "Hold " + second, "Retrieve " + id, "HangUp " + id}));
}

TEST_F(CallScreensOverGateway, TheBannerOnAnotherTabLeadsBackAndGoesWithTheLastCall) {
    const QString id = callColleague();
    main->showHomepageTab();
    settle();
    ASSERT_NE(banner(), nullptr);
    EXPECT_TRUE(banner()->isVisible());
    EXPECT_EQ(banner()->Message(), text("Softphone_ReturnToCall"));
    tap(banner());
    EXPECT_EQ(selected(), Main::TAB_SOFTPHONE_CALL);
    EXPECT_TRUE(activeIs<SoftphoneCallView>());

    main->showHomepageTab();
    settle();
    ASSERT_TRUE(banner()->isVisible());
    // The far end hangs up while the homepage is showing, so the banner has to go without a press
    // from the user.
    rig->gateway.hangUp(id);
    ASSERT_TRUE(waitUntil([&] { return !handler->HasCall(); }));
    ASSERT_NE(banner(), nullptr);
    EXPECT_FALSE(banner()->isVisible());
    // Hidden is not enough: the banner must also give up its place in the layout, or a gap would
    // stay.
    EXPECT_FALSE(banner()->includeInLayout());
}

} // namespace
