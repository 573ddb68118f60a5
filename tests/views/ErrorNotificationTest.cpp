/*
 * Checks the error strip on the shell's screens: an error raised through WCF fades in over 100 ms,
 * holds until 5000 ms and is gone by 5100 ms, when LastError is emptied too. Each screen has its
 * own strip, so strip() looks it up on the active view every time. WCF is one shared instance
 * holding the listeners and the last error, and is therefore replaced around each test.
 */
#include "ShellFixture.h"

#include "WCF.h"
#include "events/ErrorEvent.h"
#include "platform/ui/MouseEvent.h"
#include "views/BaseView.h"
#include "views/ErrorNotification.h"

// The strip's fades on the virtual clock: each step is checked at the key frames' times.
class ErrorNotificationTest : public ShellFixture {
protected:
    void SetUp() override {
        // The reset comes before the shell is built, so its views attach to the new instance and
        // not to one about to go.
        WCF::resetInstance();
        ShellFixture::SetUp();
        // Long after any activation: no not-connected warning gets in the way unless asked.
        qobject_cast<BaseView*>(active())->connectionWarningEnabled = false;
    }
    void TearDown() override {
        // The reverse order of SetUp: the views go while the instance they listen to still exists.
        ShellFixture::TearDown();
        WCF::resetInstance();
    }
    ErrorNotification* strip() const { return qobject_cast<BaseView*>(active())->errorNotification(); }
};

TEST_F(ErrorNotificationTest, AnErrorFadesInHoldsAndFadesOutThenClearsTheLastError) {
    WCF::RaiseError(QStringLiteral("Unable to sign in to the server."));
    EXPECT_TRUE(strip()->isVisible());
    EXPECT_EQ(strip()->ErrorMessage(), QStringLiteral("Unable to sign in to the server."));
    settle();  // the fade starts on the next frame
    EXPECT_NEAR(strip()->alpha(), 0.0, 0.05);
    // Half of the 100 ms fade-in, hence an alpha near 0.5.
    advance(50);
    EXPECT_NEAR(strip()->alpha(), 0.5, 0.1);
    advance(70);  // 120: the first frame after 100
    EXPECT_NEAR(strip()->alpha(), 1.0, 0.01);
    advance(4870);  // 4990
    EXPECT_NEAR(strip()->alpha(), 1.0, 0.01);
    EXPECT_TRUE(strip()->isVisible());
    // Halfway through the fade-out from 5000 to 5100 ms. The last error is still set here and is
    // emptied only when the fade ends.
    advance(60);  // 5050
    EXPECT_NEAR(strip()->alpha(), 0.5, 0.15);
    EXPECT_EQ(WCF::Instance().LastError(), QStringLiteral("Unable to sign in to the server."));
    advance(60);  // past 5100
    EXPECT_FALSE(strip()->isVisible());
    EXPECT_TRUE(WCF::Instance().LastError().isEmpty());
    EXPECT_EQ(strip()->ErrorMessage(), QStringLiteral("Unable to sign in to the server.")) << "keeps its text";
}

TEST_F(ErrorNotificationTest, AnErrorRaisedWhileNoStripListenedShowsFullyOnTheNextScreen) {
    main->showContactsTab();
    settle();
    // Set without an event (as while no strip listened): the error waits in LastError.
    WCF::Instance().setLastError(QStringLiteral("Error contacting server."));
    main->showHomepageTab();
    settle();
    ASSERT_NE(strip(), nullptr);
    EXPECT_TRUE(strip()->isVisible());
    // An error found waiting is shown at full strength from the start, with no fade-in. It still
    // leaves on the same schedule: 4990 + 120 = 5110, just past 5100.
    EXPECT_DOUBLE_EQ(strip()->alpha(), 1.0);
    advance(4990);
    EXPECT_DOUBLE_EQ(strip()->alpha(), 1.0);
    advance(120);
    EXPECT_FALSE(strip()->isVisible());
    EXPECT_TRUE(WCF::Instance().LastError().isEmpty());
}

TEST_F(ErrorNotificationTest, ATapFadesOutInATenthOfASecondAndANewFadeStopsTheRunningOne) {
    WCF::RaiseError(QStringLiteral("first"));
    // Well inside the hold, so the fade that follows comes from the tap and not from the schedule.
    advance(1000);
    strip()->dispatchEvent(platform::MouseEvent(platform::MouseEvent::CLICK, QPoint(), nullptr));
    settle();
    advance(50);
    EXPECT_NEAR(strip()->alpha(), 0.5, 0.1);
    EXPECT_TRUE(strip()->isVisible());
    advance(60);
    EXPECT_FALSE(strip()->isVisible());
    EXPECT_TRUE(WCF::Instance().LastError().isEmpty());

    // A second error during a fade restarts the show: the first fade's end does not hide it.
    WCF::RaiseError(QStringLiteral("first"));
    advance(3000);
    WCF::RaiseError(QStringLiteral("second"));
    // At 6000 ms the first show would be over, but the second is only 3000 ms old. Another 2200
    // brings it to 5200, past its own end.
    advance(3000);  // the first fade would have ended at 5100
    EXPECT_TRUE(strip()->isVisible());
    EXPECT_EQ(strip()->ErrorMessage(), QStringLiteral("second"));
    advance(2200);
    EXPECT_FALSE(strip()->isVisible());
}

TEST_F(ErrorNotificationTest, AnEmptyErrorHidesAtOnceAndLeavesTheLastErrorAlone) {
    WCF::RaiseError(QStringLiteral("shown"));
    advance(500);
    // Sets the error without an event, so the strip keeps showing the earlier text while its fade
    // runs on.
    WCF::Instance().setLastError(QStringLiteral("kept"));
    WCF::Instance().dispatchEvent(ErrorEvent(QString::fromLatin1(WCF::COMMUNICATION_ERROR), QString()));
    EXPECT_FALSE(strip()->isVisible());
    // Longer than a whole show. Had the interrupted fade run to its end, it would have emptied
    // LastError and lost "kept".
    advance(6000);
    EXPECT_FALSE(strip()->isVisible());
    EXPECT_EQ(WCF::Instance().LastError(), QStringLiteral("kept"));
}

TEST_F(ErrorNotificationTest, AStripThatLeftTheStageNoLongerListens) {
    // A QPointer turns null if the strip is destroyed with its screen, so the last check accepts
    // either a deleted strip or a hidden one.
    QPointer<ErrorNotification> home = strip();
    EXPECT_TRUE(WCF::Instance().hasEventListener(QString::fromLatin1(WCF::COMMUNICATION_ERROR)));
    main->showContactsTab();
    settle();
    QPointer<ErrorNotification> contacts = strip();
    ASSERT_NE(contacts, home);
    int listeners = 0;
    // Counts how often this added listener is called; one raise must reach it exactly once.
    WCF::Instance().addEventListener(QString::fromLatin1(WCF::COMMUNICATION_ERROR), [&](platform::Event&) { ++listeners; });
    WCF::RaiseError(QStringLiteral("only the shown screen hears this"));
    EXPECT_EQ(listeners, 1);
    EXPECT_TRUE(contacts->isVisible());
    EXPECT_TRUE(!home || !home->isVisible());
}
