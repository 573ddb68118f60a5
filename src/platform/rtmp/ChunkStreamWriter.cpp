/*
 * Lays out one message as RTMP chunks in a single byte array. The first chunk has a type 0 header
 * with every field, so nothing has to be remembered between messages; the rest have type 3.
 */
#include "platform/rtmp/ChunkStreamWriter.h"

#include <QtEndian>

namespace platform::rtmp {

namespace {
void basicHeader(QByteArray& out, int fmt, quint32 csid) {
    if (csid >= 2 && csid <= 63) {
        out.append(char((fmt << 6) | csid));
    } else if (csid >= 64 && csid <= 319) {
        out.append(char(fmt << 6));
        out.append(char(csid - 64));
    } else {
        out.append(char((fmt << 6) | 1));
        out.append(char((csid - 64) & 0xff));
        out.append(char((csid - 64) >> 8));
    }
}

void be24(QByteArray& out, quint32 v) {
    out.append(char((v >> 16) & 0xff));
    out.append(char((v >> 8) & 0xff));
    out.append(char(v & 0xff));
}
} // namespace

QByteArray ChunkStreamWriter::write(const RtmpMessage& m) const {
    QByteArray out;
    // 0xFFFFFF itself must go extended too, because that value in the field marks the four extra
    // bytes.
    const bool extended = m.timestamp >= 0xFFFFFF;
    const qsizetype n = m.payload.size();
    out.reserve(n + 18 + (n / _chunkSize) * 5);
    basicHeader(out, 0, m.chunkStreamId);
    be24(out, extended ? 0xFFFFFF : m.timestamp);
    be24(out, static_cast<quint32>(n));
    out.append(char(m.type));
    char sid[4];
    qToLittleEndian(m.streamId, sid);
    out.append(sid, 4);
    char ext[4];
    qToBigEndian(m.timestamp, ext);
    if (extended) out.append(ext, 4);
    qsizetype pos = 0;
    for (;;) {
        const qsizetype take = std::min<qsizetype>(n - pos, _chunkSize);
        out.append(m.payload.constData() + pos, take);
        pos += take;
        // Tested before the next header: 300 bytes in chunks of 128 go out as 128, 128 and 44 with
        // two type 3 headers, and an empty payload ends after its first header.
        if (pos >= n) break;
        basicHeader(out, 3, m.chunkStreamId);
        if (extended) out.append(ext, 4);
    }
    return out;
}

} // namespace platform::rtmp
