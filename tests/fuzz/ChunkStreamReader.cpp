// Feeds fuzzed bytes to the chunk-stream reader in uneven pieces, applying chunk-size and abort
// messages as a link does, and parses every command it yields.
#include "platform/rtmp/AmfError.h"
#include "platform/rtmp/ChunkStreamReader.h"
#include "platform/rtmp/RtmpCommand.h"

#include <QtEndian>
#include <cstddef>
#include <cstdint>

// One reader lives through the whole input, so a chunk size or an abort taken from one message
// governs how the bytes after it are split. After each append, next() is drained until it yields
// nothing, and only then is the held total checked. An AmfError ends the run quietly, while
// holding too much traps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace platform::rtmp;
    ChunkStreamReader reader;
    try {
        size_t pos = 0;
        size_t step = size > 0 ? (data[0] % 64) + 1 : 1;
        while (pos < size) {
            const size_t take = std::min(step, size - pos);
            reader.append(QByteArrayView(reinterpret_cast<const char*>(data + pos), static_cast<qsizetype>(take)));
            pos += take;
            // Stays within 1 to 97, so the loop always advances: a step of 1 goes on to 4, 13, 40,
            // then 24.
            step = step * 3 % 97 + 1;
            while (auto m = reader.next()) {
                if (m->type == RtmpMessage::kSetChunkSize && m->payload.size() >= 4)
                    reader.setChunkSize(qFromBigEndian<quint32>(m->payload.constData()));
                else if (m->type == RtmpMessage::kAbort && m->payload.size() >= 4)
                    reader.abort(qFromBigEndian<quint32>(m->payload.constData()));
                else if (m->type == RtmpMessage::kCommandAmf0 || m->type == RtmpMessage::kCommandAmf3 ||
                         m->type == RtmpMessage::kDataAmf0 || m->type == RtmpMessage::kDataAmf3)
                    (void)RtmpCommand::read(*m);
            }
            if (reader.bytesHeld() > static_cast<qsizetype>(ChunkStreamReader::kMaxChunkStreams) * ChunkStreamReader::kMaxMessageLength + 65536)
                __builtin_trap();
        }
    } catch (const AmfError&) {
    }
    return 0;
}
