#pragma once

#include "platform/rtmp/RtmpMessage.h"

#include <QByteArray>

namespace platform::rtmp {

// Splits messages into chunks of the current outgoing chunk size: a full header on the first
// chunk, a continuation header on the others.
class ChunkStreamWriter {
public:
    void setChunkSize(quint32 size) { _chunkSize = size == 0 ? 128 : size; }
    quint32 chunkSize() const { return _chunkSize; }

    QByteArray write(const RtmpMessage& message) const;

private:
    quint32 _chunkSize = 128;
};

} // namespace platform::rtmp
