/*
 * Tests the lower RTMP layers without a socket: ChunkStreamWriter output is fed to
 * ChunkStreamReader in pieces, and two Handshake objects talk through byte arrays. The reader is
 * used in two steps, append() for raw bytes and next() until it has no complete message left,
 * which drain() wraps. Hand-written chunks cover compressed headers and the faults that must throw
 * AmfError. Writer and reader must be given the same chunk size, since no control message passes
 * between them here.
 */
#include "platform/rtmp/AmfError.h"
#include "platform/rtmp/ChunkStreamReader.h"
#include "platform/rtmp/ChunkStreamWriter.h"
#include "platform/rtmp/Handshake.h"

#include <QList>
#include <QString>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace platform::rtmp;

namespace {

RtmpMessage message(quint32 csid, quint8 type, quint32 streamId, quint32 ts, qsizetype size) {
    RtmpMessage m;
    m.chunkStreamId = csid;
    m.type = type;
    m.streamId = streamId;
    m.timestamp = ts;
    m.payload.resize(size);
    // The pattern depends on position and chunk stream, so bytes that are shifted or mixed up
    // between streams show in the comparison.
    for (qsizetype i = 0; i < size; ++i) m.payload[i] = char(i * 7 + csid);
    return m;
}

std::vector<RtmpMessage> drain(ChunkStreamReader& r) {
    std::vector<RtmpMessage> out;
    while (auto m = r.next()) out.push_back(*m);
    return out;
}

} // namespace

TEST(ChunkStream, MessagesSurviveAnyChunkSizeAndByteByByteArrival) {
    // The chunk stream ids also pick the size of the basic header: up to 63 takes one byte, 70 two
    // and 400 three. The second message has an empty payload and must still be delivered.
    const std::vector<RtmpMessage> sent{message(3, 20, 0, 0, 300), message(4, 8, 1, 20, 0),
                                        message(4, 8, 1, 0x1000000, 5000),  // extended time stamp
                                        message(70, 18, 1, 40, 129), message(400, 9, 2, 60, 1)};
    for (quint32 chunkSize : {1u, 128u, 4096u, 0x7FFFFFFFu}) {
        ChunkStreamWriter w;
        w.setChunkSize(chunkSize);
        QByteArray wire;
        for (const auto& m : sent) wire += w.write(m);
        // Step 1 splits every header field across appends; 100000 exceeds the whole wire, so
        // everything arrives at once.
        for (int step : {1, 7, 100000}) {
            ChunkStreamReader r;
            r.setChunkSize(chunkSize);
            std::vector<RtmpMessage> got;
            for (qsizetype i = 0; i < wire.size(); i += step) {
                r.append(QByteArrayView(wire).sliced(i, std::min<qsizetype>(step, wire.size() - i)));
                for (auto& m : drain(r)) got.push_back(m);
            }
            ASSERT_EQ(got.size(), sent.size()) << chunkSize << "/" << step;
            for (size_t i = 0; i < sent.size(); ++i) {
                EXPECT_EQ(got[i].chunkStreamId, sent[i].chunkStreamId);
                EXPECT_EQ(got[i].type, sent[i].type);
                EXPECT_EQ(got[i].streamId, sent[i].streamId);
                EXPECT_EQ(got[i].timestamp, sent[i].timestamp);
                EXPECT_EQ(got[i].payload, sent[i].payload);
            }
            // Once the last message is out, the reader must not keep any input buffered.
            EXPECT_LE(r.bytesHeld(), 0);
        }
    }
}

TEST(ChunkStream, CompressedHeadersCarryTimestampDeltas) {
    // fmt 0 at t=100 (len 2), fmt 2 delta 20 (same length and type), fmt 3 (delta again).
    QByteArray wire = QByteArray::fromHex("04 000064 000002 08 01000000 aabb"
                                          "84 000014 ccdd"
                                          "c4 eeff");
    // The top two bits of the first byte are the format: 04 is format 0, 84 format 2 and c4 format
    // 3, each on chunk stream 4. The times add up as 100, 120, 140. The stream id 01000000 is
    // little-endian, unlike the other fields, and so reads as 1.
    ChunkStreamReader r;
    r.append(wire);
    auto got = drain(r);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].timestamp, 100u);
    EXPECT_EQ(got[1].timestamp, 120u);
    EXPECT_EQ(got[2].timestamp, 140u);
    EXPECT_EQ(got[2].payload, QByteArray::fromHex("eeff"));
    EXPECT_EQ(got[2].streamId, 1u);
}

TEST(ChunkStream, ProtocolFaultsThrow) {
    ChunkStreamReader r;
    // The top bit of the 32-bit size must be zero, which makes 0x7FFFFFFF the largest valid value.
    EXPECT_THROW(r.setChunkSize(0), AmfError);
    EXPECT_THROW(r.setChunkSize(0x80000000u), AmfError);
    EXPECT_NO_THROW(r.setChunkSize(0x7FFFFFFFu));

    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // The last case announces 0x100 = 256 bytes but supplies 1 + 127 = 128, one chunk of the
    // default size, before a full header starts another message on the same chunk stream.
    const QList<Case> cases{
        {"continuation of an unknown chunk stream", QByteArray::fromHex("c3 00")},
        {"message longer than allowed", QByteArray::fromHex("03 000000 ffffff 14 00000000")},
        {"new header mid-message", QByteArray::fromHex("03 000000 000100 14 00000000 00") +
                                       QByteArray(127, 'x') + QByteArray::fromHex("03 000000 000001 14 00000000 00")},
    };
    for (const Case& c : cases) {
        // A fresh reader has the default chunk size, while r above now has the maximum, with which
        // a chunk would not end after 128 bytes.
        ChunkStreamReader rr;
        rr.append(c.bytes);
        EXPECT_THROW(drain(rr), AmfError) << c.what;
    }
}

TEST(ChunkStream, ManyChunkStreamsInProgressAreRefused) {
    ChunkStreamReader r;
    QByteArray wire;
    // 40 chunk streams, each with a 1000-byte message of which only the first chunk arrives.
    for (int csid = 3; csid < 43; ++csid)
        wire += QByteArray(1, char(csid)) + QByteArray::fromHex("000000 0003e8 08 01000000") + QByteArray(128, 'a');
    r.append(wire);
    EXPECT_THROW(drain(r), AmfError);
    // The input is 40 chunks of 12 header and 128 payload bytes, 5600 in all; what the reader
    // holds must stay small even after it has thrown.
    EXPECT_LT(r.bytesHeld(), 64 * 1024);
}

TEST(Handshake, ClientAndServerCompleteWithEachOther) {
    Handshake client(Handshake::Role::Client), server(Handshake::Role::Server);
    QByteArray toServer = client.start(), toClient;
    server.start();
    // feed() removes what it consumes from the buffer and returns the bytes to send. The limit of
    // four rounds turns a stalled handshake into a failed check instead of an endless loop.
    for (int i = 0; i < 4 && !(client.done() && server.done()); ++i) {
        toClient += server.feed(toServer);
        toServer += client.feed(toClient);
    }
    EXPECT_TRUE(client.done());
    EXPECT_TRUE(server.done());
    EXPECT_TRUE(toServer.isEmpty());
    EXPECT_TRUE(toClient.isEmpty());

    Handshake wrong(Handshake::Role::Client);
    wrong.start();
    // 3073 bytes are a complete server answer: one version byte and two blocks of 1536. The
    // version is 6 where RTMP uses 3.
    QByteArray reply(3073, '\0');
    reply[0] = char(6);
    EXPECT_THROW(wrong.feed(reply), AmfError);
}
