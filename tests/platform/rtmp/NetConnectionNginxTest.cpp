/*
 * Runs NetConnection and NetStream against a real nginx with the RTMP module instead of the test's
 * own server. The fixture starts a private nginx for each test and skips the test when that fails.
 * StatusLog gathers the net status codes, and the tests wait on it with pumpUntil() because
 * results arrive through the event loop.
 */
#include "NginxRtmp.h"

#include "platform/rtmp/NetConnection.h"
#include "platform/rtmp/NetStatusEvent.h"
#include "platform/rtmp/NetStream.h"

#include <gtest/gtest.h>

using namespace platform::rtmp;

namespace {

struct StatusLog {
    QStringList codes;
    void listen(platform::EventDispatcher& d) {
        d.addEventListener(QString::fromLatin1(NetStatusEvent::NET_STATUS),
                           [this](platform::Event& e) { codes << static_cast<NetStatusEvent&>(e).code(); });
    }
};

class NetConnectionNginx : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        if (!_nginx.start(&why)) GTEST_SKIP() << why.toStdString();
    }
    NginxRtmp _nginx;
};

} // namespace

TEST_F(NetConnectionNginx, ConnectsWithArgumentsCallsAndCloses) {
    NetConnection nc;
    StatusLog log;
    log.listen(nc);
    nc.connect(_nginx.url(), {QStringLiteral("session"), QStringLiteral("1234")});
    ASSERT_TRUE(pumpUntil([&] { return !log.codes.isEmpty(); }, 10000)) << _nginx.log().toStdString();
    EXPECT_EQ(log.codes, QStringList{QStringLiteral("NetConnection.Connect.Success")}) << _nginx.log().toStdString();
    EXPECT_TRUE(nc.connected());

    // A call nginx knows answers through its responder: createStream gives a stream id.
    NetStream stream(&nc);
    // The id stays 0 until the server's answer to createStream has been handled.
    ASSERT_TRUE(pumpUntil([&] { return stream.streamId() != 0; }, 5000));

    // A call without a responder that the server does not know changes nothing.
    nc.call(QStringLiteral("Keepalive"), nullptr);
    // Gives nginx 200 ms to object; an error answer must not bring the link down.
    pumpUntil([] { return false; }, 200);
    EXPECT_TRUE(nc.connected());

    nc.close();
    // connected() turns false at once, while the Closed event may come later and is therefore
    // waited for.
    EXPECT_FALSE(nc.connected());
    ASSERT_TRUE(pumpUntil([&] { return log.codes.size() == 2; }, 2000));
    EXPECT_EQ(log.codes.last(), QStringLiteral("NetConnection.Connect.Closed"));
    EXPECT_THROW(nc.call(QStringLiteral("x"), nullptr), std::logic_error);
}

TEST_F(NetConnectionNginx, UnknownApplicationAndStoppedServerFail) {
    NetConnection nc;
    StatusLog log;
    log.listen(nc);
    // The same NetConnection is used again for each later connect, which shows that neither Failed
    // nor Closed makes it unusable.
    nc.connect(_nginx.url(QStringLiteral("nosuchapp")));
    ASSERT_TRUE(pumpUntil([&] { return !log.codes.isEmpty(); }, 10000));
    EXPECT_EQ(log.codes.first(), QStringLiteral("NetConnection.Connect.Failed"));
    EXPECT_FALSE(nc.connected());

    // An open link whose server goes away reports Closed.
    log.codes.clear();
    nc.connect(_nginx.url());
    ASSERT_TRUE(pumpUntil([&] { return !log.codes.isEmpty(); }, 10000));
    ASSERT_EQ(log.codes.first(), QStringLiteral("NetConnection.Connect.Success"));
    _nginx.stop();
    ASSERT_TRUE(pumpUntil([&] { return log.codes.size() == 2; }, 10000));
    EXPECT_EQ(log.codes.last(), QStringLiteral("NetConnection.Connect.Closed"));

    log.codes.clear();
    // url() still names the old port, where nothing listens now. The whole list is compared, so a
    // second event would fail the test.
    nc.connect(_nginx.url());
    ASSERT_TRUE(pumpUntil([&] { return !log.codes.isEmpty(); }, 10000));
    EXPECT_EQ(log.codes, QStringList{QStringLiteral("NetConnection.Connect.Failed")});
    // An address with another scheme is reported by an exception from connect() itself, not by a
    // status event.
    EXPECT_THROW(nc.connect(QStringLiteral("http://127.0.0.1/x")), std::invalid_argument);
}
