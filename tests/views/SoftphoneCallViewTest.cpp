/*
 * Plays whole calls against the call screen: incoming() and report() deliver what the gateway
 * says, tap() presses a button, and sent() gives the commands that went out. Call states on the
 * screen follow the reports, not the presses, so most steps are a press, a check of the command,
 * and then the report that confirms it. gateway.commands is cleared before a step whose commands
 * are compared as a whole list. Time runs on the virtual clock, so the call clock and the press
 * guards can be checked exactly.
 */
#include "CallScreensFixture.h"

#include "components/ContactIcon.h"
#include "skins/IconButtonSkinBase.h"
#include "platform/ui/DataGroup.h"
#include "platform/ui/ItemRenderer.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopUp.h"
#include "views/DialpadView.h"
#include "views/HomepageView.h"
#include "views/SipCallItemRenderer.h"

namespace {

class CallScreen : public CallScreensFixture {
protected:
    // Looks the text up in the same bundle as the application, so the expectations hold for
    // whichever locale is in force.
    QString state(int code) const {
        return platform::ResourceManager::Instance().getString(QStringLiteral("callStates"), QString::number(code));
    }
    // Gives the names in display order, with " *" after a selected one: two calls with the second
    // selected give "01632960123" and "2050 *". Rows scrolled out of view are not included.
    QStringList rows() const {
        QStringList out;
        for (platform::ItemRenderer* r : callScreen()->listCallSelection()->renderersInView()) {
            auto* row = qobject_cast<SipCallItemRenderer*>(r);
            out << row->nameLabel()->text() + (row->isSelected() ? QStringLiteral(" *") : QString());
        }
        return out;
    }
};

TEST_F(CallScreen, AWholeCallRingingAnsweredClockedHeldRetrievedSecondCallSwitchedAndEnded) {
    incoming(QStringLiteral("c1"), QStringLiteral("01632960123"));
    // Nothing was tapped: the arriving call itself selects the call tab.
    ASSERT_EQ(selected(), Main::TAB_SOFTPHONE_CALL);
    SoftphoneCallView* screen = callScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(main->callScreenLoaded);
    EXPECT_EQ(screen->title(), text("SoftphoneCall"));
    EXPECT_TRUE(screen->btnAnswer()->isVisible());
    EXPECT_TRUE(screen->btnReject()->isVisible());
    EXPECT_FALSE(screen->btnEndCall()->isVisible());
    EXPECT_FALSE(screen->btnHold()->isVisible());
    EXPECT_EQ(screen->lblName()->text(), QStringLiteral("01632960123"));
    EXPECT_EQ(screen->lblStatus()->text(), state(CallState::RINGING));
    EXPECT_EQ(screen->telephoneState(), QStringLiteral("InRinging"));

    tap(screen->btnAnswer());
    // The press sends just the command. The buttons are checked after the reports below, because
    // those are what change the call's state.
    EXPECT_EQ(sent(), QStringList{QStringLiteral("Accept c1")});
    report(QStringLiteral("c1"), CallState::ANSWERED);
    report(QStringLiteral("c1"), CallState::IN_CALL);
    EXPECT_FALSE(screen->btnAnswer()->isVisible());
    EXPECT_TRUE(screen->btnEndCall()->isVisible());
    EXPECT_TRUE(screen->btnHold()->isEnabled());
    // 65000 ms are one minute and five seconds, shown as 01:05.
    advance(65000);
    EXPECT_EQ(screen->lblStatus()->text(), QStringLiteral("01:05"));

    // Hold, guarded for a second; retrieve has its own guard.
    gateway.commands.clear();
    tap(screen->btnHold());
    // This press falls inside the guard started by the first one, so a single Hold goes out.
    tap(screen->btnHold());
    EXPECT_EQ(sent(), QStringList{QStringLiteral("Hold c1")});
    advance(SoftphoneCallView::PRESS_GUARD_MILLISECONDS);
    // With the guard over, Hold is accepted again although no report has come. Retrieve follows
    // with no time in between and still goes out, which shows that the guards are separate.
    // Calling the handlers directly keeps this independent of which button is showing.
    screen->btnHold_click();
    screen->btnRetrieve_click();
    EXPECT_EQ(sent(), (QStringList{"Hold c1", "Hold c1", "Retrieve c1"}));
    report(QStringLiteral("c1"), CallState::LOCAL_HELD);
    EXPECT_FALSE(screen->btnHold()->isVisible());
    EXPECT_TRUE(screen->btnRetrieve()->isVisible());
    EXPECT_EQ(screen->lblStatus()->text(), state(CallState::LOCAL_HELD));  // a held call keeps its state text
    advance(5000);
    EXPECT_EQ(screen->lblStatus()->text(), state(CallState::LOCAL_HELD));
    report(QStringLiteral("c1"), CallState::IN_CALL);

    // A second call: both in the list, in the handler's order, the current one marked.
    incoming(QStringLiteral("c2"), QStringLiteral("2050"));
    screen = callScreen();
    EXPECT_TRUE(screen->listCallSelection()->isVisible());
    EXPECT_EQ(screen->callList().size(), 2);
    EXPECT_EQ(rows(), (QStringList{"01632960123", "2050 *"}));
    tap(screen->btnAnswer());
    report(QStringLiteral("c2"), CallState::IN_CALL);
    gateway.commands.clear();
    // Row 0 is c1, so the tap makes it the current call again. Which commands the switch sends is
    // left open; there must be at least one.
    tap(screen->listCallSelection()->rendererAt(0));
    EXPECT_FALSE(gateway.commands.isEmpty());
    EXPECT_EQ(handler->CurrentCallId(), QStringLiteral("c1"));

    // The end: the last call gone, the application goes home and the screen shows no call.
    tap(screen->btnEndCall());
    // The commands of the switch are still in the list, hence contains and not a comparison of the
    // whole list.
    EXPECT_TRUE(sent().contains(QStringLiteral("HangUp c1")));
    report(QStringLiteral("c1"), CallState::COMPLETED);
    // c2 still exists when c1 ends, so both must be completed before HasCall() turns false and the
    // homepage is selected.
    report(QStringLiteral("c2"), CallState::COMPLETED);
    EXPECT_FALSE(handler->HasCall());
    EXPECT_EQ(selected(), Main::TAB_HOMEPAGE);
}

TEST_F(CallScreen, KeepsFollowingAfterItFoundNoCallAndAfterBeingCoveredSoItNeverShowsAnEndedCall) {
    main->showCallTab();
    settle();
    SoftphoneCallView* screen = callScreen();
    ASSERT_NE(screen, nullptr);
    // Without a call the screen is marked for removal but keeps its listeners. If it dropped them
    // here, the call arriving next would not show on it.
    EXPECT_TRUE(screen->isBeingRemoved());
    EXPECT_TRUE(screen->isListening());
    // A call arriving now shows here.
    incoming(QStringLiteral("c1"), QStringLiteral("2050"));
    screen = callScreen();
    EXPECT_EQ(screen->lblName()->text(), QStringLiteral("2050"));
    handler->answer(QStringLiteral("c1"));
    report(QStringLiteral("c1"), CallState::IN_CALL);
    // Covered by the dial pad and back.
    screen->openDialpad();
    settle();
    ASSERT_TRUE(activeIs<DialpadView>());
    // The flag tells whether the call screen is up, so the dial pad on top of it must clear it.
    EXPECT_FALSE(main->callScreenLoaded);
    tap(qobject_cast<DialpadView*>(active())->btnBack());
    screen = callScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->isListening());
    // A state change after the return proves that the listeners work again, beyond what
    // isListening() claims.
    report(QStringLiteral("c1"), CallState::REMOTE_HELD);
    EXPECT_EQ(screen->lblStatus()->text(),
              platform::ResourceManager::Instance().getString(QStringLiteral("callStates"), QString::number(CallState::REMOTE_HELD)));
}

TEST_F(CallScreen, MuteAndSpeakerShowWhatTheMicrophoneDoes) {
    incoming(QStringLiteral("c1"), QStringLiteral("2050"));
    handler->answer(QStringLiteral("c1"));
    report(QStringLiteral("c1"), CallState::IN_CALL);
    SoftphoneCallView* screen = callScreen();
    // Entries from setting up the call must not satisfy the checks below.
    audio->log.clear();
    tap(screen->btnMute());
    EXPECT_TRUE(screen->isMuted());
    EXPECT_TRUE(audio->log.contains(QStringLiteral("mute true")));
    tap(screen->btnMute());
    EXPECT_FALSE(screen->isMuted());
    EXPECT_TRUE(audio->log.contains(QStringLiteral("mute false")));
    tap(screen->btnMute());
    // The microphone is changed behind the screen's back while the screen still shows it muted.
    // After the speaker press isMuted() must agree with the audio layer, not with the last mute
    // press.
    audio->muted = false;  // the speaker switch brings the microphone back
    tap(screen->btnSpeaker());
    EXPECT_FALSE(screen->isMuted());
}

TEST_F(CallScreen, TransferPressedTwiceStartsThenAbandonsAndCompleteJoinsTheCalls) {
    incoming(QStringLiteral("c1"), QStringLiteral("01632960123"));
    handler->answer(QStringLiteral("c1"));
    report(QStringLiteral("c1"), CallState::IN_CALL);
    tap(callScreen()->btnTransfer());
    EXPECT_EQ(selected(), Main::TAB_CONTACTS);
    // The transfer state is 2 while a transfer is under way and 0 once it is abandoned.
    EXPECT_EQ(handler->TransferState(), 2);
    report(QStringLiteral("c1"), CallState::LOCAL_HELD);
    main->showCallTab();
    settle();
    SoftphoneCallView* screen = callScreen();
    EXPECT_FALSE(screen->btnTransfer()->isVisible());
    EXPECT_TRUE(screen->btnCancelTransfer()->isVisible());
    // There is no second call to join yet, so completing is not offered.
    EXPECT_FALSE(screen->btnCompleteTransfer()->isEnabled());
    gateway.commands.clear();
    // The button is hidden during a transfer, so its handler is called directly. A second press
    // abandons the transfer and retrieves the held call.
    screen->btnTransfer_click();
    EXPECT_EQ(handler->TransferState(), 0);
    EXPECT_EQ(sent(), QStringList{QStringLiteral("Retrieve c1")});
    report(QStringLiteral("c1"), CallState::IN_CALL);

    // Again, this time with an enquiry call that is then joined.
    tap(callScreen()->btnTransfer());
    report(QStringLiteral("c1"), CallState::LOCAL_HELD);
    Softphone::Instance().call(QStringLiteral("2050"));
    // The enquiry call comes back under its own id, e1. Once it is in a call the transfer can be
    // completed, and the command names c1, the call being transferred.
    report(QStringLiteral("e1"), CallState::SETUP);
    report(QStringLiteral("e1"), CallState::IN_CALL);
    screen = callScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->btnCompleteTransfer()->isEnabled());
    gateway.commands.clear();
    tap(screen->btnCompleteTransfer());
    EXPECT_EQ(sent(), QStringList{QStringLiteral("TransferAnnounced c1")});
}

TEST_F(CallScreen, EveryControlShowsItsWholeLabelInsideTheScreenInEveryLocale) {
    incoming(QStringLiteral("c1"), QStringLiteral("01632960123"));
    handler->answer(QStringLiteral("c1"));
    report(QStringLiteral("c1"), CallState::IN_CALL);
    const auto check = [this](const char* when) {
        for (const char* locale : {"en_GB", "en_US", "es_MX", "fr_CA"}) {
            platform::ResourceManager::Instance().setLocaleChain({QString::fromLatin1(locale), QStringLiteral("en_GB")});
            // Leaving the tab and coming back makes the screen show itself under the new locale
            // before it is measured.
            main->showHomepageTab();
            settle();
            main->showCallTab();
            settle();
            SoftphoneCallView* screen = callScreen();
            ASSERT_NE(screen, nullptr);
            int shown = 0;
            for (platform::Button* b : screen->findChildren<platform::Button*>()) {
                auto* skin = qobject_cast<IconButtonSkinBase*>(b->skin());
                if (!b->isVisible() || !skin) continue;
                ++shown;
                // Button positions are relative to their parents, so the box is mapped to the
                // screen before it is compared with the screen's rectangle.
                const QRect box(b->mapTo(screen, QPoint(0, 0)), b->size());
                EXPECT_FALSE(skin->labelDisplay()->isTruncated()) << when << ' ' << locale << ' ' << b->label().toStdString();
                EXPECT_TRUE(screen->rect().contains(box)) << when << ' ' << locale << ' ' << b->label().toStdString();
            }
            // The exact count keeps the loop from passing because too few buttons were visible or
            // had the expected skin.
            EXPECT_EQ(shown, 6) << when << ' ' << locale;
        }
        // The resource manager is one shared instance, so the chain is put back for whatever runs
        // next.
        platform::ResourceManager::Instance().setLocaleChain({QStringLiteral("en_GB")});
    };
    check("in a call");
    tap(callScreen()->btnTransfer());
    report(QStringLiteral("c1"), CallState::LOCAL_HELD);
    Softphone::Instance().call(QStringLiteral("2050"));
    report(QStringLiteral("e1"), CallState::SETUP);
    report(QStringLiteral("e1"), CallState::IN_CALL);
    check("transferring");
}

TEST_F(CallScreen, TheConnectionLostPastTheRetentionAlertsAndTheScreenShowsNoCall) {
    incoming(QStringLiteral("c1"), QStringLiteral("2050"));
    handler->answer(QStringLiteral("c1"));
    report(QStringLiteral("c1"), CallState::IN_CALL);
    // Set before the drop so that it already applies to whatever follows the lost connection. The
    // call then disappears without any COMPLETED report.
    gateway.autoFail = true;
    gateway.drop();
    advance(10000);
    SoftphoneCallView* screen = callScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(handler->HasCall());
    EXPECT_TRUE(screen->isBeingRemoved());
    EXPECT_TRUE(screen->callList().isEmpty());
    EXPECT_FALSE(screen->btnEndCall()->isVisible());
    const auto popups = main->window()->findChildren<platform::PopUp*>();
    EXPECT_FALSE(popups.isEmpty());
}

} // namespace
