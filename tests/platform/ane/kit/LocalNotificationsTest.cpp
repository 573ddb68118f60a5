// Local notifications over D-Bus: a private bus of the test's own and a small notification
// server on it; a notification with accept and reject actions reaches it and the action picked
// comes back as the kit's status.
#include "platform/ane/ExtensionContext.h"
#include "platform/ane/ExtensionRegistry.h"
#include "platform/ane/StatusEvent.h"
#include "platform/ane/kit/DesktopNotifications.h"
#include "platform/ane/kit/HostLocalNotifications.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Turns the loop until the condition holds or the time is up. The fake server lives in this same
// thread, so these turns also let it receive calls and answer them; a blocking wait would stop
// both sides.
bool waitFor(const std::function<bool()>& done, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace

// What a desktop's notification daemon answers, and what it was sent.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Posted {
        uint replacesId;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };
    QList<Posted> posted;
    QList<uint> closed;
    // Raised before it is handed out, so the first notification gets 42, the number the tests look
    // for.
    uint nextId = 41;

public Q_SLOTS:
    // QtDBus builds the method's signature from these parameter types, here susssasa{sv}i, and a
    // call has to match it to arrive. That is why the unused parameters stay in the list without
    // names.
    uint Notify(const QString&, uint replacesId, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int) {
        posted.append({replacesId, summary, body, actions, hints});
        // A post that replaces another keeps the id it names; zero means a new notification and
        // takes the next number.
        return replacesId ? replacesId : ++nextId;
    }
    void CloseNotification(uint id) { closed.append(id); }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
};

namespace {

class LocalNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed (scripts/deps installs it)";
        // The address is printed on standard output, where QProcess can read it. Without forking,
        // the daemon remains the child process, so TearDown can end it.
        bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        ASSERT_TRUE(bus.waitForStarted(5000));
        // The address arrives some time after the start, so reading at once could return an empty
        // line.
        ASSERT_TRUE(waitFor([&] { return bus.canReadLine(); }));
        address = QString::fromUtf8(bus.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
        // The name given here identifies the connection within the process; TearDown uses it again
        // to close the connection.
        server = QDBusConnection::connectToBus(address, QStringLiteral("fake-notification-server"));
        ASSERT_TRUE(server.isConnected());
        ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));
        // The slots are offered under the interface named in Q_CLASSINFO, not under the class
        // name, which is how a caller of the standard interface finds them.
        ASSERT_TRUE(server.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &daemonSide,
                                          QDBusConnection::ExportAllSlots));
        // Has to come before a test creates its context, so that the kit's notifications go to
        // this bus and not to that of the running desktop.
        platform::ane::kit::DesktopNotifications::setDefaultBusAddress(address);
        platform::ane::ExtensionRegistry::registerNativeSide(
            platform::ane::kit::HostLocalNotifications::ExtensionId,
            [](const QString&) { return std::make_unique<platform::ane::kit::HostLocalNotifications>(); });
    }
    void TearDown() override {
        // TearDown also runs after a skipped or failed SetUp, when no context exists yet. The
        // context goes first, while the bus it talks to is still running.
        if (context) context->dispose();
        platform::ane::ExtensionRegistry::unregisterNativeSide(platform::ane::kit::HostLocalNotifications::ExtensionId);
        platform::ane::kit::DesktopNotifications::setDefaultBusAddress(QString());
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-notification-server"));
        // The daemon was not started if it is not installed. Otherwise it is asked to end, and
        // killed if it has not done so within three seconds.
        if (bus.state() != QProcess::NotRunning) {
            bus.terminate();
            if (!bus.waitForFinished(3000)) bus.kill();
        }
    }

    QProcess bus;
    QString address;
    QDBusConnection server{QString()};
    FakeNotificationServer daemonSide;
    // Held by the fixture and not by the test body, so that it is disposed of even when an ASSERT
    // leaves the test early.
    std::shared_ptr<platform::ane::ExtensionContext> context;
};

// Posted more than once by the tests. It is the unchanged id 1001 that makes a second post a
// replacement for the first.
const QString kCall = QStringLiteral(
    R"({"id":1001,"title":"Softphone Call Incoming","body":"Sam Reed is calling","channel":"silent_channel",)"
    R"("category":"SOFTPHONE_CALL","priority":"max","actions":[{"identifier":"ACCEPT_CALL","title":"Accept"},)"
    R"({"identifier":"REJECT_CALL","title":"Reject"}]})");

TEST_F(LocalNotificationsTest, ACallNotificationWithActionsReachesTheServerAndThePickedActionComesBack) {
    context = platform::ane::ExtensionContext::createExtensionContext(platform::ane::kit::HostLocalNotifications::ExtensionId);
    ASSERT_NE(context, nullptr);
    QStringList actions;
    context->addEventListener(platform::ane::StatusEvent::STATUS, [&](platform::Event& e) {
        const auto& s = static_cast<const platform::ane::StatusEvent&>(e);
        // Other status codes may pass through the same event, so they are filtered out; for ACTION
        // the level carries the identifier of the action picked.
        if (s.code() == QLatin1String("ACTION")) actions << s.level();
    });
    EXPECT_TRUE(context->call(QStringLiteral("notify"), {kCall}).toBool());
    ASSERT_TRUE(waitFor([&] { return daemonSide.posted.size() == 1; }));
    const auto& p = daemonSide.posted[0];
    EXPECT_EQ(p.summary, QStringLiteral("Softphone Call Incoming"));
    EXPECT_EQ(p.body, QStringLiteral("Sam Reed is calling"));
    // The actions travel as one flat list in pairs, identifier before title, so their order
    // matters as much as their content.
    EXPECT_EQ(p.actions, (QStringList{QStringLiteral("ACCEPT_CALL"), QStringLiteral("Accept"), QStringLiteral("REJECT_CALL"),
                                      QStringLiteral("Reject")}));
    // The priority "max" of the request becomes urgency 2, the highest level on the desktop.
    EXPECT_EQ(p.hints.value(QStringLiteral("urgency")).toInt(), 2);
    // Runs for the full half second. Until the reply is in, the kit does not know the server's id
    // and could not name it in the second post.
    waitFor([] { return false; }, 500);  // the server's reply (its id) on its way back

    // A second post of the same id replaces the first on the desktop.
    EXPECT_TRUE(context->call(QStringLiteral("notify"), {kCall}).toBool());
    ASSERT_TRUE(waitFor([&] { return daemonSide.posted.size() == 2; }));
    // This is the server's id and not the application's 1001: the kit has to keep the link between
    // the two.
    EXPECT_EQ(daemonSide.posted[1].replacesId, 42u);

    // The user picks reject: the server says so on the bus.
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                     QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
    // Both numbers and types matter: the signal carries an unsigned id and a string, so a plain 42
    // would give it another signature.
    signal << 42u << QStringLiteral("REJECT_CALL");
    ASSERT_TRUE(server.send(signal));
    ASSERT_TRUE(waitFor([&] { return !actions.isEmpty(); }));
    EXPECT_EQ(actions, QStringList{QStringLiteral("REJECT_CALL")});

    context->call(QStringLiteral("cancelAll"));
    ASSERT_TRUE(waitFor([&] { return !daemonSide.closed.isEmpty(); }));
    // Two posts, but one notification on the desktop, so it is closed once and under the server's
    // id.
    EXPECT_EQ(daemonSide.closed, QList<uint>{42u});
}

TEST_F(LocalNotificationsTest, WithoutANotificationServerAPostIsDropped) {
    // Gives up the name while the bus stays up, so the kit can connect but finds no one to take
    // the call.
    server.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    context = platform::ane::ExtensionContext::createExtensionContext(platform::ane::kit::HostLocalNotifications::ExtensionId);
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(context->call(QStringLiteral("notify"), {kCall}).toBool());
    // The second post shows that the kit still accepts calls after the first one came to nothing.
    EXPECT_TRUE(context->call(QStringLiteral("notify"), {kCall}).toBool());
    // Leaves time for a post to arrive before the check that none did; without it the list would
    // be empty in any case.
    waitFor([] { return false; }, 300);
    EXPECT_TRUE(daemonSide.posted.isEmpty());
}

} // namespace

#include "LocalNotificationsTest.moc"
