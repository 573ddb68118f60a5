#pragma once

#include "platform/rtmp/RtmpMessage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <map>
#include <optional>

namespace platform::rtmp {

// Reassembles RTMP messages from the peer's chunks. Bytes are appended as they arrive; next()
// gives one complete message at a time, so that a chunk-size change it carries is applied
// before the following chunk is read. Everything the peer controls is bounded: message length,
// the number of chunk streams with a message in progress, and so the bytes held. A protocol
// fault throws AmfError; the reader is then unusable.
class ChunkStreamReader {
public:
    static constexpr quint32 kMaxMessageLength = 1u << 20;
    static constexpr size_t kMaxChunkStreams = 32;

    void append(QByteArrayView bytes);
    std::optional<RtmpMessage> next();

    // Throws AmfError for 0 or a size with the top bit set.
    void setChunkSize(quint32 size);
    quint32 chunkSize() const { return _chunkSize; }
    void abort(quint32 chunkStreamId);

    quint64 bytesReceived() const { return _received; }
    qsizetype bytesHeld() const;

private:
    struct StreamState {
        bool hasHeader = false;
        bool extended = false;
        quint32 timestamp = 0;
        quint32 delta = 0;
        quint32 length = 0;
        quint8 type = 0;
        quint32 streamId = 0;
        QByteArray partial;
        bool inProgress = false;
    };

    QByteArray _buf;
    qsizetype _pos = 0;
    quint32 _chunkSize = 128;
    quint64 _received = 0;
    std::map<quint32, StreamState> _streams;
};

} // namespace platform::rtmp
