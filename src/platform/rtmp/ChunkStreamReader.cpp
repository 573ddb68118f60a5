/*
 * Turns a byte stream of RTMP chunks back into whole messages. append() queues raw bytes, and
 * next() parses from the read position, gathers payload per chunk stream and stops at the first
 * message that is complete. Later chunks may leave out header fields, so the last header of a
 * chunk stream is kept to fill the gaps. A chunk that has not fully arrived moves neither the read
 * position nor its stream's state, and is parsed again from its first byte on the next call.
 */
#include "platform/rtmp/ChunkStreamReader.h"

#include "platform/rtmp/AmfError.h"

#include <QtEndian>

namespace platform::rtmp {

namespace {
quint32 be24(const char* p) {
    return (quint32(quint8(p[0])) << 16) | (quint32(quint8(p[1])) << 8) | quint32(quint8(p[2]));
}
} // namespace

void ChunkStreamReader::append(QByteArrayView bytes) {
    // Consumed bytes are cut off only once they make up half the buffer, so a run of small
    // messages does not move the rest each time.
    if (_pos > 0 && _pos >= _buf.size() / 2) {
        _buf.remove(0, _pos);
        _pos = 0;
    }
    _buf.append(bytes.data(), bytes.size());
    _received += static_cast<quint64>(bytes.size());
}

qsizetype ChunkStreamReader::bytesHeld() const {
    qsizetype n = _buf.size() - _pos;
    for (const auto& [id, s] : _streams) n += s.partial.size();
    return n;
}

void ChunkStreamReader::setChunkSize(quint32 size) {
    if (size == 0 || size > 0x7FFFFFFFu) throw AmfError("invalid chunk size " + std::to_string(size));
    _chunkSize = size;
}

// Drops the half-built payload but keeps the header fields, so a type 3 chunk may still follow and
// build on them. An unknown id is ignored.
void ChunkStreamReader::abort(quint32 chunkStreamId) {
    auto it = _streams.find(chunkStreamId);
    if (it == _streams.end()) return;
    it->second.partial.clear();
    it->second.inProgress = false;
}

std::optional<RtmpMessage> ChunkStreamReader::next() {
    for (;;) {
        const char* p = _buf.constData() + _pos;
        const qsizetype avail = _buf.size() - _pos;
        qsizetype off = 0;
        if (avail < 1) return std::nullopt;
        const quint8 b0 = quint8(p[0]);
        const int fmt = b0 >> 6;
        quint32 csid = b0 & 0x3f;
        off = 1;
        if (csid == 0) {
            if (avail < 2) return std::nullopt;
            csid = 64 + quint8(p[1]);
            off = 2;
        } else if (csid == 1) {
            if (avail < 3) return std::nullopt;
            // Low byte first: the bytes 0 and 1 after the first give 64 + 0 + 256 = 320.
            csid = 64 + quint8(p[1]) + 256u * quint8(p[2]);
            off = 3;
        }
        static constexpr int kHeaderSize[4] = {11, 7, 3, 0};
        if (avail < off + kHeaderSize[fmt]) return std::nullopt;

        auto found = _streams.find(csid);
        if (found == _streams.end()) {
            if (fmt != 0) throw AmfError("chunk continues a chunk stream that was never started");
            if (_streams.size() >= kMaxChunkStreams) {
                // Forget an idle stream rather than hold state for every id the peer invents.
                auto idle = std::find_if(_streams.begin(), _streams.end(),
                                         [](const auto& e) { return !e.second.inProgress; });
                if (idle == _streams.end()) throw AmfError("too many chunk streams in progress");
                _streams.erase(idle);
            }
        }
        static const StreamState kFresh{};
        const StreamState& prev = found == _streams.end() ? kFresh : found->second;
        // The length of a message in progress therefore cannot change, which keeps the subtraction
        // for the missing bytes from wrapping below zero.
        if (prev.inProgress && fmt != 3) throw AmfError("new chunk header in the middle of a message");

        const char* h = p + off;
        quint32 tsField = 0;
        quint32 length = prev.length;
        quint8 type = prev.type;
        quint32 streamId = prev.streamId;
        if (fmt <= 2) tsField = be24(h);
        if (fmt <= 1) {
            length = be24(h + 3);
            type = quint8(h[6]);
        }
        if (fmt == 0) streamId = qFromLittleEndian<quint32>(h + 7);
        off += kHeaderSize[fmt];
        // Type 3 has no timestamp field, so the kept flag tells whether four extra bytes sit
        // before its payload; without it they would end up in the message.
        const bool extended = fmt <= 2 ? tsField == 0xFFFFFF : prev.extended;
        quint32 tsValue = tsField;
        if (extended) {
            if (avail < off + 4) return std::nullopt;
            tsValue = qFromBigEndian<quint32>(p + off);
            off += 4;
        }
        if (length > kMaxMessageLength) throw AmfError("message longer than allowed");

        const quint32 missing = length - static_cast<quint32>(prev.partial.size());
        const quint32 take = std::min(missing, _chunkSize);
        if (avail < off + static_cast<qsizetype>(take)) return std::nullopt;

        // The whole chunk is here: commit it.
        StreamState& s = _streams[csid];
        // Only the first chunk of a message moves the clock. After a message at 1000, a type 1
        // header with delta 20 gives 1020, and a type 3 that starts another message gives 1040.
        if (!s.inProgress) {
            if (fmt == 0) {
                s.timestamp = tsValue;
                s.delta = 0;
            } else if (fmt == 1 || fmt == 2) {
                s.delta = tsValue;
                s.timestamp += tsValue;
            } else {
                s.timestamp += s.delta;
            }
        }
        s.length = length;
        s.type = type;
        s.streamId = streamId;
        s.extended = extended;
        s.hasHeader = true;
        s.partial.append(p + off, static_cast<qsizetype>(take));
        _pos += off + static_cast<qsizetype>(take);

        // A message of length zero passes here at once, with nothing taken.
        if (static_cast<quint32>(s.partial.size()) >= s.length) {
            RtmpMessage m;
            m.chunkStreamId = csid;
            m.type = s.type;
            m.streamId = s.streamId;
            m.timestamp = s.timestamp;
            m.payload = std::move(s.partial);
            s.partial = QByteArray();
            s.inProgress = false;
            return m;
        }
        s.inProgress = true;
    }
}

} // namespace platform::rtmp
