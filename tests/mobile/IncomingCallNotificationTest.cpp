/*
 * Runs the incoming call notifications end to end against a fake notification server on a private
 * session bus. A ringing call goes from LocalNotifications through the notification service and
 * its host side to the server, and an action invoked on the server comes back the same way as an
 * answer or reject in the call handler's log. Both directions are asynchronous, so the tests wait
 * by running the event loop before they look. The bus address, the registered extension and the
 * platform profile are process-wide, and TearDown puts them back.
 */
#include "support/FakeNotificationServer.h"
#include "LocalNotifications.h"
#include "support/RecordingShell.h"
#include "support/RecordingSoftphone.h"
#include "mobile/SoftphoneFixture.h"

#include "events/CallDirection.h"
#include "mediaGateway/CallState.h"
#include "platform/ane/ExtensionRegistry.h"
#include "platform/ane/kit/DesktopNotifications.h"
#include "platform/ane/kit/HostLocalNotifications.h"
#include "platform/ane/kit/LocalNotificationService.h"
#include "platform/runtime/PlatformProfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

using platform::ane::kit::LocalNotificationService;
using softphone_test::RecordingCallHandler;

namespace {

// Runs this thread's event loop until the condition holds, because bus replies and signals are
// delivered as events. The condition is tested before the clock, so one that already holds returns
// true at once, and false means that more than ms milliseconds went by. With a condition that is
// always false it serves as a fixed pause in which unwanted traffic can still arrive.
bool waitFor(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

class IncomingCallNotificationTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        // TearDown runs after a skip as well. The notifications and the service are still null
        // then, and resetting a null pointer does nothing.
        if (!bus.start(&why)) GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(server.serve(bus.connect(QStringLiteral("notification-server"))));
        // The address is set before anything can post, so that notifications reach the fake server
        // and not the desktop of whoever runs the tests.
        platform::ane::kit::DesktopNotifications::setDefaultBusAddress(bus.address());
        platform::ane::ExtensionRegistry::registerNativeSide(
            LocalNotificationService::ExtensionId,
            [](const QString&) { return std::make_unique<platform::ane::kit::HostLocalNotifications>(); });
        // The service is made after its native side is registered, and the notifications after the
        // service, whose raw pointer they are given.
        service = std::make_unique<LocalNotificationService>();
        owner.handler = &sip;
        notifications = std::make_unique<LocalNotifications>(owner, service.get());
    }
    void TearDown() override {
        // Taken down in reverse: the notifications were given a raw pointer to the service, and
        // the service goes before its extension is unregistered.
        notifications.reset();
        service.reset();
        platform::ane::ExtensionRegistry::unregisterNativeSide(LocalNotificationService::ExtensionId);
        platform::ane::kit::DesktopNotifications::setDefaultBusAddress(QString());
        // The iOS test changes the profile, so Android is put back for the tests that follow.
        platform::PlatformProfile::set(platform::PlatformProfile::Kind::Android);
    }

    // Adds an inbound ringing call to the recording handler. The tests rely on the call added last
    // being the current one, and the display name is what the notification text shows.
    SipCallPtr ringing(const QString& id, const QString& name) {
        SipCallPtr c = sip.addRinging(id, CallDirection::Inbound, CallState::RINGING);
        c->setDisplayName(name);
        return c;
    }

    support::PrivateSessionBus bus;
    support::FakeNotificationServer server;
    support::RecordingShell shell;
    support::RecordingSoftphone owner;
    RecordingCallHandler sip;
    std::unique_ptr<LocalNotificationService> service;
    std::unique_ptr<LocalNotifications> notifications;
};

} // namespace

TEST_F(IncomingCallNotificationTest, AnIncomingCallIsNotifiedOnTheSilentChannelAndALaterPostReplacesIt) {
    notifications->initialise();
    EXPECT_TRUE(shell.alerts.empty());
    ASSERT_EQ(service->channels().size(), 1);
    EXPECT_EQ(service->channels()[0].id, QStringLiteral("silent_channel"));
    EXPECT_EQ(service->channels()[0].soundPath, QStringLiteral("assets/Sounds/silence.mp3"));

    notifications->sendNotification(ringing(QStringLiteral("7"), QStringLiteral("Alice")));
    ASSERT_TRUE(waitFor([&] { return server.shown.size() == 1; }));
    const auto& n = server.shown[0];
    EXPECT_EQ(n.summary, QStringLiteral("Softphone Call Incoming"));
    EXPECT_EQ(n.body, QStringLiteral("Alice is calling"));
    // The protocol sends actions as one flat list of key and label in turn, so the two keys stand
    // at 0 and 2 with their labels at 1 and 3.
    EXPECT_EQ(n.actions.value(0), QStringLiteral("ACCEPT_CALL"));
    EXPECT_EQ(n.actions.value(2), QStringLiteral("REJECT_CALL"));
    // Urgency 2 is "critical" in the desktop notification protocol.
    EXPECT_EQ(n.hints.value(QStringLiteral("urgency")).toInt(), 2);

    // Two posts before the server has answered the first still leave one notification.
    notifications->sendNotification(ringing(QStringLiteral("8"), QStringLiteral("Bob")));
    // Names can contain markup characters, which the protocol's body text may interpret, so they
    // have to arrive escaped.
    notifications->sendNotification(ringing(QStringLiteral("9"), QStringLiteral("<b>Eve</b>")));
    const QString eve = QStringLiteral("&lt;b&gt;Eve&lt;/b&gt; is calling");  // shown plain
    // Waiting for a count would prove nothing, since Alice's notification already makes it 1. The
    // last text is what shows that both later posts have been dealt with.
    ASSERT_TRUE(waitFor([&] { return !server.shown.isEmpty() && server.shown.last().body == eve; }));
    // A stray second notification gets 200 ms to turn up before the count is taken.
    waitFor([] { return false; }, 200);
    EXPECT_EQ(server.shown.size(), 1);
}

TEST_F(IncomingCallNotificationTest, TheActionsAnswerOrRejectWhicheverCallIsCurrent) {
    notifications->initialise();
    notifications->sendNotification(ringing(QStringLiteral("7"), QStringLiteral("Alice")));
    ASSERT_TRUE(waitFor([&] { return server.shown.size() == 1; }));
    const uint id = server.shown[0].id;
    // The notification was posted for call 7, but its actions carry no call id. The call is looked
    // up when the action arrives, which is why the log below says 8.
    ringing(QStringLiteral("8"), QStringLiteral("Bob"));  // a second call is current now

    server.invokeAction(id, QStringLiteral("ACCEPT_CALL"));
    ASSERT_TRUE(waitFor([&] { return !sip.log.isEmpty(); }));
    EXPECT_EQ(sip.log, QStringList{QStringLiteral("answer 8")});
    // An unknown action and a foreign notification id are sent ahead of the real reject. Had
    // either been acted on, the log would grow past the two entries that the last check of this
    // test allows.
    server.invokeAction(id, QStringLiteral("something"));
    server.invokeAction(id + 100, QStringLiteral("REJECT_CALL"));  // not ours
    server.invokeAction(id, QStringLiteral("REJECT_CALL"));
    ASSERT_TRUE(waitFor([&] { return sip.log.size() == 2; }));
    EXPECT_EQ(sip.log.last(), QStringLiteral("reject 8"));

    sip.currentCallId.clear();  // no current call: nothing to answer
    server.invokeAction(id, QStringLiteral("ACCEPT_CALL"));
    // Nothing is expected to happen, so there is no condition to wait for, only a pause before the
    // log is checked again.
    waitFor([] { return false; }, 200);
    EXPECT_EQ(sip.log.size(), 2);
}

TEST_F(IncomingCallNotificationTest, CancellingWithdrawsTheNotificationEvenBeforeTheServerNamedIt) {
    notifications->initialise();
    notifications->sendNotification(ringing(QStringLiteral("7"), QStringLiteral("Alice")));
    ASSERT_TRUE(waitFor([&] { return server.shown.size() == 1; }));
    notifications->cancelNotification();
    ASSERT_TRUE(waitFor([&] { return server.shown.isEmpty(); }));

    notifications->sendNotification(ringing(QStringLiteral("8"), QStringLiteral("Bob")));
    notifications->cancelNotification();  // the reply to Notify is still on its way
    // One close belongs to Alice and one to Bob. A close needs the id that the server returns from
    // Notify, so Bob's cancel has to be remembered until that reply arrives and is then carried
    // out.
    ASSERT_TRUE(waitFor([&] { return server.closeCalls == 2; }));
    waitFor([] { return false; }, 200);
    EXPECT_TRUE(server.shown.isEmpty());
}

TEST_F(IncomingCallNotificationTest, WithoutANotificationServiceTheUserIsToldAndCallsStillWork) {
    platform::ane::ExtensionRegistry::unregisterNativeSide(LocalNotificationService::ExtensionId);
    // Created after the native side was unregistered, so this service has none to work with,
    // unlike the fixture's own.
    LocalNotificationService none;
    LocalNotifications offline(owner, &none);
    offline.initialise();
    ASSERT_EQ(shell.alerts.size(), 1u);
    EXPECT_EQ(shell.alerts[0].autoCloseDelayMs, 0);
    EXPECT_FALSE(shell.alerts[0].message.isEmpty());
    // Posting and cancelling must be harmless without a service, because the call code makes these
    // calls regardless.
    offline.sendNotification(ringing(QStringLiteral("7"), QStringLiteral("Alice")));
    offline.cancelNotification();
    waitFor([] { return false; }, 200);
    // The fixture's own notifications object is not used in this test, so a call counted here
    // could only come from the offline one.
    EXPECT_EQ(server.notifyCalls, 0);
}

TEST_F(IncomingCallNotificationTest, OnIOSNothingIsSetUpOrPosted) {
    // The profile is switched before initialise(). Service and server both work here, so the empty
    // channel list and the missing post come from the platform alone.
    platform::PlatformProfile::set(platform::PlatformProfile::Kind::IOS);
    notifications->initialise();
    notifications->sendNotification(ringing(QStringLiteral("7"), QStringLiteral("Alice")));
    waitFor([] { return false; }, 200);
    EXPECT_TRUE(service->channels().isEmpty());
    EXPECT_EQ(server.notifyCalls, 0);
}
