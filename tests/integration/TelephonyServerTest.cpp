/*
 * Places calls in the desk-phone and call-back modes and checks the requests that reach a fake
 * server and the alerts the user sees. The fixture installs a current user with two numbers, a
 * voicemail box and a default call-back destination, which are process-wide and are cleared again
 * after each test. Tests open a session, call Telephony's static functions, and wait for requests
 * or alerts, since replies arrive later. The last test leaves the session out and expects silence.
 */
#include "Telephony.h"

#include "User.h"
#include "UserPreferences.h"
#include "WcfFixture.h"
#include "dto/ContactNumber.h"
#include "enums/DestinationTypes.h"
#include "enums/DiallingModes.h"
#include "platform/ui/ResourceManager.h"

#include <QCoreApplication>
#include <QTest>

namespace {

// Expected alerts are built from the same resources by key, so the tests check which message is
// shown and with which number, not its wording.
QString text(const char* key, const QStringList& params = {}) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key),
                                                           params);
}

// Allocates the number without giving it an owner here; SetUp passes both numbers straight to the
// user.
ContactNumber* ownNumber(const QString& n, int destinationType) {
    auto* c = new ContactNumber;
    c->setNumber(n);
    c->setDisplayNumber(n);
    c->setDestinationType(destinationType);
    return c;
}

// The desk-phone and call-back modes against the fake QSV server.
class TelephonyServerTest : public WcfFixture {
protected:
    void SetUp() override {
        // The base fixture goes first, because prefsNow and the server used below belong to it.
        WcfFixture::SetUp();
        auto* user = new User;
        user->setID(QStringLiteral("u-1"));
        user->setMessageRetrievalExtension(QStringLiteral("7998"));
        user->setNumbers({ownNumber("07700900001", DestinationTypes::Mobile),
                          ownNumber("01632960555", DestinationTypes::Home)});
        User::setCurrentUser(user);
        auto* serverPrefs = new UserPreferences;
        // The box and the code have distinct values so that the voicemail test can look for one in
        // the request and for the absence of the other.
        serverPrefs->setVoicemailBox(QStringLiteral("4455"));
        serverPrefs->setVoicemailCode(QStringLiteral("2468"));
        UserPreferences::setCurrentPrefs(serverPrefs);
        // The stored default for call-backs. Tests compare against it to tell whether a call used
        // the default, an override or the desk phone's own value.
        prefsNow().LinkaroDestinationType = QStringLiteral("2000");
    }
    void TearDown() override {
        User::setCurrentUser(nullptr);
        UserPreferences::setCurrentPrefs(nullptr);
        // Objects released with deleteLater wait for an event loop that may not run again, so
        // their deletion is forced now, while the base fixture is still up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WcfFixture::TearDown();
    }
    // Asks the server afresh on each use, so a waiting condition that calls it sees requests as
    // they arrive.
    QList<support::RecordedRequest> linkaro() const { return primary.requestsTo(QStringLiteral("linkaro/call")); }
};

TEST_F(TelephonyServerTest, CallBackNamesTheNumberOfItsOwnRequest) {
    openSession();
    // Holds back the first reply by 300 ms so that the second call is answered first. If the
    // number were kept in one shared place, the late reply would name 2040 instead of its own
    // number.
    primary.enqueue(QStringLiteral("linkaro/call"), support::FakeReply::json("").after(300));
    Telephony::MakeCall(QStringLiteral("01632960123#"), nullptr, DiallingModes::Linkaro);
    Telephony::MakeCall(QStringLiteral("2040"), nullptr, DiallingModes::Linkaro);  // answered first
    ASSERT_TRUE(waitUntil([&] { return shell->alerts.size() == 2; }));
    EXPECT_EQ(shell->alerts[0].message, text("CallingXViaLinkaro", {"2040"}));
    EXPECT_EQ(shell->alerts[1].message, text("CallingXViaLinkaro", {"01632960123#"}));
    EXPECT_EQ(shell->alerts[1].autoCloseDelayMs, 5000);

    // Requests are listed in the order sent, alerts in the order answered, so index 0 here is the
    // call whose alert came second.
    const auto sent = linkaro();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].verb, "PUT");
    // The "#" must arrive as part of the number; sent unencoded, it would start a URL fragment and
    // cut the query short.
    EXPECT_EQ(sent[0].queryValue("number"), "01632960123#");
    EXPECT_EQ(sent[0].queryValue("destype"), "2000");
    // The mailbox key has to be present even for an ordinary call, with an empty value.
    EXPECT_TRUE(sent[0].hasQueryKey("mailbox"));
    EXPECT_EQ(sent[0].queryValue("mailbox"), "");
    EXPECT_TRUE(sent[0].hasQueryKey("returningmessage"));
}

TEST_F(TelephonyServerTest, DeskPhoneAsksForDestinationZeroAndAFaultReachesTheErrorHandler) {
    openSession();
    Telephony::MakeCall(QStringLiteral("2040"), nullptr, DiallingModes::DeskPhone);
    ASSERT_TRUE(waitUntil([&] { return linkaro().size() == 1; }));
    // Zero is sent although the stored destination is 2000, so the desk phone does not take the
    // call-back preference.
    EXPECT_EQ(linkaro()[0].queryValue("destype"), "0");

    int errors = 0;
    // Added after the first call has reached the server, and it counts rather than sets a flag, so
    // a fault reported twice is noticed if both arrive before the next poll.
    wcf().addEventListener(QString::fromLatin1(WCF::COMMUNICATION_ERROR), [&](platform::Event&) { ++errors; });
    primary.enqueue(QStringLiteral("linkaro/call"), support::FakeReply::withStatus(500));
    Telephony::MakeCall(QStringLiteral("2041"), nullptr, DiallingModes::DeskPhone);
    ASSERT_TRUE(waitUntil([&] { return errors == 1; }));
    EXPECT_FALSE(wcf().LastError().isEmpty());
    EXPECT_TRUE(shell->alerts.empty());  // the desk phone's result shows nothing; its fault is the error strip's
}

TEST_F(TelephonyServerTest, TheChosenCallBackNumberIsUsedForThisCallOnly) {
    openSession();
    prefsNow().DiallingMode = DiallingModes::Prompt;
    // No mode is passed, so the Prompt preference set above decides and a choice is offered before
    // anything is sent.
    Telephony::MakeCall(QStringLiteral("01632960123"));
    ASSERT_EQ(shell->prompts.size(), 1u);
    ASSERT_EQ(shell->prompts[0].items->size(), 3);  // dialler, two call-backs
    // Index 0 is the dialler, so index 2 is the second number given in SetUp, and it goes out as
    // destination 2001.
    shell->prompts[0].onReturn(2, QString());        // the home number
    ASSERT_TRUE(waitUntil([&] { return linkaro().size() == 1; }));
    EXPECT_EQ(linkaro()[0].queryValue("destype"), "2001");
    // The choice must not be written back: the stored default is still 2000 after a call to 2001.
    EXPECT_EQ(prefsNow().LinkaroDestinationType, "2000");
}

TEST_F(TelephonyServerTest, VoicemailByCallBackAndDeskPhoneSendsTheMailboxNeverTheCode) {
    openSession();
    Telephony::doCallVoicemail(DiallingModes::Linkaro);
    Telephony::doCallVoicemail(DiallingModes::DeskPhone);
    // Two requests but one alert, because the desk-phone call shows none. Both are awaited since
    // the alert follows the reply, not the request.
    ASSERT_TRUE(waitUntil([&] { return linkaro().size() == 2 && shell->alerts.size() == 1; }));
    for (const auto& r : linkaro()) {
        EXPECT_EQ(r.queryValue("number"), "7998");
        EXPECT_EQ(r.queryValue("mailbox"), "4455");
        // Searches the whole address, so the code is caught under whatever parameter it might be
        // sent.
        EXPECT_FALSE(r.target.contains(QStringLiteral("2468")));
    }
    EXPECT_EQ(linkaro()[0].queryValue("destype"), "2000");
    EXPECT_EQ(linkaro()[1].queryValue("destype"), "0");
    EXPECT_EQ(shell->alerts[0].message, text("CallingXViaLinkaro", {"7998"}));
    EXPECT_EQ(Telephony::lastDialledNumber, "7998");
}

TEST_F(TelephonyServerTest, WithoutASessionNothingIsSentOrShown) {
    // Initialised but with no session opened, which is the state under test.
    wcf().initialise();
    Telephony::MakeCall(QStringLiteral("2040"), nullptr, DiallingModes::Linkaro);
    Telephony::MakeCall(QStringLiteral("2040"), nullptr, DiallingModes::DeskPhone);
    // There is nothing to wait for when nothing should happen, so a fixed time lets a wrong
    // request or alert appear.
    QTest::qWait(300);
    EXPECT_TRUE(linkaro().isEmpty());
    EXPECT_TRUE(shell->alerts.empty());
}

} // namespace
