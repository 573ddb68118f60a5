#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace platform::rtmp {

// One RTMP message as the chunk stream carries it.
struct RtmpMessage {
    // Message type ids used here.
    static constexpr quint8 kSetChunkSize = 1, kAbort = 2, kAcknowledgement = 3, kUserControl = 4,
                            kWindowAckSize = 5, kSetPeerBandwidth = 6, kAudio = 8, kVideo = 9,
                            kDataAmf3 = 15, kCommandAmf3 = 17, kDataAmf0 = 18, kCommandAmf0 = 20;

    quint32 chunkStreamId = 3;
    quint8 type = 0;
    quint32 streamId = 0;
    quint32 timestamp = 0;
    QByteArray payload;
};

} // namespace platform::rtmp
