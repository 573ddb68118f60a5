/*
 * Checks how a connected NetConnection answers protocol control messages, using an RtmpTestServer
 * in the same process. The server side sends a ping and then a small acknowledgement window
 * followed by a large call, while a signal handler collects the control messages that come back.
 * The waits pump the event loop because both ends live in this thread.
 */
#include "NginxRtmp.h"
#include "RtmpTestServer.h"

#include "platform/rtmp/NetConnection.h"
#include "platform/rtmp/NetStatusEvent.h"
#include "platform/rtmp/RemoteClient.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace platform::rtmp;

namespace {
// Keeps the method name and argument count of each call, so onBig with one text becomes "onBig:1".
struct Recorder : RemoteClient {
    QStringList calls;
    void invoke(const QString& method, const QVariantList& args) override {
        calls << method + QLatin1Char(':') + QString::number(args.size());
    }
};
} // namespace

TEST(ControlMessages, PingIsAnsweredAndReceivedBytesAreAcknowledgedByWindow) {
    RtmpTestServer server;
    NetConnection nc;
    Recorder client;
    nc.setClient(&client);
    bool up = false;
    nc.addEventListener(QString::fromLatin1(NetStatusEvent::NET_STATUS), [&](platform::Event&) { up = true; });
    nc.connect(server.url());
    // The server's connection object exists only after the accept, and the handler below needs it.
    ASSERT_TRUE(pumpUntil([&] { return up && server.last(); }, 5000));
    std::vector<RtmpMessage> control;
    QObject::connect(server.last(), &RtmpServerConnection::controlReceived, server.last(),
                     [&](const RtmpMessage& m) { control.push_back(m); });

    RtmpMessage ping;
    ping.chunkStreamId = 2;
    ping.type = RtmpMessage::kUserControl;
    // Event 6 is a ping request with a 4-byte time stamp; the answer is event 7 with the same four
    // bytes.
    ping.payload = QByteArray::fromHex("0006 12345678");
    server.last()->sendMessage(ping);
    // Waiting for this answer first fixes the order: the ping reply is control[0] and the
    // acknowledgement control[1].
    ASSERT_TRUE(pumpUntil([&] { return !control.empty(); }, 3000));
    EXPECT_EQ(control[0].type, RtmpMessage::kUserControl);
    EXPECT_EQ(control[0].payload, QByteArray::fromHex("0007 12345678"));

    // A window of 4096 bytes: a call with 10 kB of text is acknowledged with the bytes read.
    RtmpMessage window;
    window.chunkStreamId = 2;
    window.type = RtmpMessage::kWindowAckSize;
    window.payload = QByteArray::fromHex("00001000");
    server.last()->sendMessage(window);
    // The window goes out first on the same connection, so the client knows it before the large
    // call arrives.
    server.last()->call(QStringLiteral("onBig"), {QString(10000, QLatin1Char('x'))});
    ASSERT_TRUE(pumpUntil([&] { return control.size() >= 2; }, 3000));
    EXPECT_EQ(control[1].type, RtmpMessage::kAcknowledgement);
    // The payload is a big-endian count of bytes received, which is at least one full window.
    EXPECT_GE(qFromBigEndian<quint32>(control[1].payload.constData()), 4096u);
    ASSERT_TRUE(pumpUntil([&] { return !client.calls.isEmpty(); }, 3000));
    EXPECT_EQ(client.calls, QStringList{QStringLiteral("onBig:1")});
}
