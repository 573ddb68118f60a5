/*
 * Takes the softphone through scripted calls and writes a PNG of the main window at each stage.
 * The test code plays the gateway itself: calls arrive through incoming(), are answered through
 * the handler, and move on through reported states. The steps in a test build on each other, so
 * moving one changes what the later pictures show. Most checks cover the grabbing and writing of
 * images; how a picture looks is left to the person viewing it. The transfer test also checks the
 * command sent and the view that follows.
 */
#include "CallScreensFixture.h"

#include "views/DialpadView.h"

#include <QDir>
#include <QImage>

// Pictures of the dial pad, the call screen and the call banner for a person to look at: written
// to build/screens.
namespace {

class CallScreenshots : public CallScreensFixture {
protected:
    // Settles first, so that pending view changes are in the picture. The folder is resolved from
    // the executable's directory, so the working directory has no influence. A failed ASSERT
    // leaves this helper and marks the test failed, but the calling test carries on.
    void save(const QString& name) {
        settle();
        const QImage shot = main->window()->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        const QString dir = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../screens")).absolutePath();
        QDir().mkpath(dir);
        ASSERT_TRUE(shot.save(dir + QLatin1Char('/') + name));
    }
    // Looks the view up afresh on every call, and gives null when the softphone tab shows
    // something other than a dial pad.
    DialpadView* pad() const { return qobject_cast<DialpadView*>(main->tabSoftphoneCall()->activeView()); }
    // Answered as the gateway reports it: ANSWERED starts the call clock, IN_CALL follows.
    void up(const QString& id, const QString& from) {
        incoming(id, from);
        handler->answer(id);
        report(id, CallState::ANSWERED);
        report(id, CallState::IN_CALL);
    }
};

TEST_F(CallScreenshots, DialpadEmptyAndWithANumber) {
    main->showDialerView({}, main->tabHomepage());
    settle();
    ASSERT_NE(pad(), nullptr);
    save(QStringLiteral("dialpad_empty.png"));
    for (const QChar c : QStringLiteral("01632960123")) pad()->btnKeypad_clickHandler(QString(c));
    save(QStringLiteral("dialpad_number.png"));
    // Adds the digits 0 to 9 six times over to the eleven already entered, so the picture shows 71
    // digits.
    for (int i = 0; i < 60; ++i) pad()->btnKeypad_clickHandler(QString::number(i % 10));
    save(QStringLiteral("dialpad_long_number.png"));
}

TEST_F(CallScreenshots, CallScreenRingingConnectedHeldAndWithTwoCalls) {
    incoming(QStringLiteral("c1"), QStringLiteral("01632960123"));
    save(QStringLiteral("call_ringing.png"));
    handler->answer(QStringLiteral("c1"));
    report(QStringLiteral("c1"), CallState::ANSWERED);
    report(QStringLiteral("c1"), CallState::IN_CALL);
    // Time is moved after ANSWERED, which starts the call clock, so the picture shows a running
    // duration.
    advance(125000);
    save(QStringLiteral("call_connected.png"));
    report(QStringLiteral("c1"), CallState::LOCAL_HELD);
    save(QStringLiteral("call_held.png"));
    report(QStringLiteral("c1"), CallState::IN_CALL);
    incoming(QStringLiteral("c2"), QStringLiteral("2050"));
    save(QStringLiteral("call_two_calls.png"));
    handler->answer(QStringLiteral("c2"));
    // The first call is reported held before the second is reported answered, so the two are not
    // both shown as active.
    report(QStringLiteral("c1"), CallState::LOCAL_HELD);
    report(QStringLiteral("c2"), CallState::ANSWERED);
    report(QStringLiteral("c2"), CallState::IN_CALL);
    advance(7000);
    save(QStringLiteral("call_two_calls_answered.png"));
    callScreen()->openDialpad();
    // pad() reads the active view, so the switch to the dial pad has to finish before the keys are
    // pressed.
    settle();
    for (const QChar c : QStringLiteral("1234#")) pad()->btnKeypad_clickHandler(QString(c));
    save(QStringLiteral("dialpad_in_call.png"));
}

TEST_F(CallScreenshots, BannerOnAnotherScreenAndTheTransferState) {
    up(QStringLiteral("c1"), QStringLiteral("01632960123"));
    main->showHomepageTab();
    save(QStringLiteral("call_banner.png"));
    main->showCallTab();
    settle();
    callScreen()->btnTransfer_click();
    report(QStringLiteral("c1"), CallState::LOCAL_HELD);
    save(QStringLiteral("transfer_contacts_banner.png"));
    main->showDialerView({}, main->tabContacts());
    settle();
    for (const QChar c : QStringLiteral("2050")) pad()->btnKeypad_clickHandler(QString(c));
    save(QStringLiteral("transfer_dialpad.png"));
    // Forgets the commands recorded so far, so that the check below speaks for the transfer click
    // alone.
    gateway.commands.clear();
    pad()->btnTransfer_click();
    settle();
    EXPECT_TRUE(sent().contains(QStringLiteral("Call 2050"))) << sent().join(u',').toStdString();
    EXPECT_TRUE(topIs<SoftphoneCallView>(main->tabSoftphoneCall()));
    // This call was not announced by incoming(): it first appears as SETUP, as the outgoing leg to
    // 2050.
    report(QStringLiteral("e1"), CallState::SETUP);
    report(QStringLiteral("e1"), CallState::IN_CALL);
    main->showCallTab();
    save(QStringLiteral("transfer_call_screen.png"));
    // The longest control labels are the Spanish and French ones.
    for (const char* locale : {"es_MX", "fr_CA"}) {
        platform::ResourceManager::Instance().setLocaleChain({QString::fromLatin1(locale), QStringLiteral("en_GB")});
        // Leaving the call tab and returning shows the call screen again under the new locale.
        main->showHomepageTab();
        settle();
        main->showCallTab();
        save(QStringLiteral("transfer_call_screen_%1.png").arg(QLatin1String(locale)));
    }
    // The resource manager is one shared instance, so without this the later tests in the process
    // would run in French.
    platform::ResourceManager::Instance().setLocaleChain({QStringLiteral("en_GB")});
}

} // namespace
