/*
 * Checks how a user's presence and image address depend on the server connection. A presence
 * update names a profile by id; the profile is then fetched, and the presence changes when the
 * reply arrives. The tests cover a good reply, no session and a server fault, and the last one
 * checks the image address built from the active host. Replies must be set up before the update is
 * requested.
 */
#include "User.h"

#include "integration/WcfFixture.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

namespace {

class UserServerTest : public WcfFixture {
protected:
    void SetUp() override {
        WcfFixture::SetUp();
        // These hooks are static on User and so outlive a single test; passing an empty value
        // takes away one left by other tests.
        User::setPresenceProfileRequest({});  // the real server call
        User::setCurrentHostSource({});
    }
    void TearDown() override {
        User::setCurrentUser(nullptr);
        // Carries out pending deleteLater calls before the base fixture takes down what those
        // objects may use.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WcfFixture::TearDown();
    }
};

// The same id is written out in the JSON reply below; the two must stay equal, or the wait for the
// new id times out.
const QString kProfile = QStringLiteral("b2e1d4c3-2222-4d2f-8c2b-8f3a4b5c6d7e");

} // namespace

TEST_F(UserServerTest, APresencePushFetchesTheProfileFromTheServer) {
    openSession();
    primary.setReply(QStringLiteral("presenceprofile/") + kProfile,
                     support::FakeReply::json("{\"Id\":\"b2e1d4c3-2222-4d2f-8c2b-8f3a4b5c6d7e\",\"Name\":\"Working from home\","
                                              "\"PresenceDetailState\":[]}"));
    User user;
    user.UpdatePresenceProfile(kProfile, QStringLiteral("Till 5"), QStringLiteral("0"));
    // The update returns before the reply is in, so the id is polled for and the name is read
    // after it.
    ASSERT_TRUE(waitUntil([&] { return user.Presence()->Id() == kProfile; }));
    EXPECT_EQ(user.Presence()->Name(), "Working from home");
    // This text comes from the update's argument, as the reply holds no such field.
    EXPECT_EQ(user.PresenceTemporaryInfo(), "Till 5");
    EXPECT_EQ(primary.requestsTo(QStringLiteral("presenceprofile/") + kProfile).size(), 1);
}

TEST_F(UserServerTest, WithoutASessionNothingIsAskedAndNothingChanges) {
    User user;
    user.UpdatePresenceProfile(kProfile, QStringLiteral("x"), QString());
    QCoreApplication::processEvents();
    // Null is stricter than empty: it shows that the id was never assigned, not even an empty
    // string.
    EXPECT_TRUE(user.Presence()->Id().isNull());
    EXPECT_TRUE(primary.requests().isEmpty());
}

TEST_F(UserServerTest, AFailedFetchKeepsThePresence) {
    openSession();
    primary.setReply(QStringLiteral("presenceprofile/") + kProfile, support::FakeReply::withStatus(500));
    User user;
    // A known starting id lets the last check tell an unchanged presence from one that was cleared
    // or replaced.
    user.Presence()->setId(QStringLiteral("p1"));
    user.UpdatePresenceProfile(kProfile, QString(), QString());
    // This shows just that the server was asked. Its 500 may still be on the way, hence the
    // further wait, whose condition is never true and so runs its full 300 ms.
    ASSERT_TRUE(waitUntil([&] { return !primary.requestsTo(QStringLiteral("presenceprofile/") + kProfile).isEmpty(); }));
    waitUntil([] { return false; }, 300);  // let the fault arrive
    EXPECT_EQ(user.Presence()->Id(), "p1");
}

TEST_F(UserServerTest, TheProfileImageIsOnTheActiveHost) {
    platform::PlatformProfile::set(platform::PlatformProfile::Kind::IOS);
    wcf().initialise();
    User user;
    user.setID(QStringLiteral("ABC-1"));
    // The id is set in capitals but expected in lower case. The three-argument arg call fills all
    // the places in one pass, so a percent sign inside a value is not taken for another place.
    EXPECT_EQ(user.GetProfileImageUrl(180), QStringLiteral("https://%1:%2/user/abc-1/profileimage?size=180&v=%3")
                                                 .arg(wcf().CurrentHost(), prefsNow().WcfPort, user.profileImageLastUpdated()));
    // The line above takes its host from the same object it tests; this pins that host to the
    // fixture's own.
    EXPECT_EQ(wcf().CurrentHost(), kHost);
}
