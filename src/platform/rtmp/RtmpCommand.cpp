/*
 * Converts between RTMP messages and the name, transaction id, command object and argument list of
 * a call. Both directions use the same value order, so read can take apart what toMessage writes.
 */
#include "platform/rtmp/RtmpCommand.h"

#include "platform/rtmp/AmfError.h"
#include "platform/rtmp/AmfReader.h"
#include "platform/rtmp/AmfWriter.h"

namespace platform::rtmp {

RtmpCommand RtmpCommand::read(const RtmpMessage& m) {
    QByteArrayView body(m.payload);
    if (m.type == RtmpMessage::kCommandAmf3 || m.type == RtmpMessage::kDataAmf3) {
        if (body.isEmpty()) throw AmfError("empty AMF3 message");
        body = body.sliced(1);  // the format byte before the AMF0 body
    }
    AmfReader reader(body);
    RtmpCommand c;
    QVariant name = reader.readAmf0();
    if (name.typeId() != QMetaType::QString) throw AmfError("message does not start with a name");
    c.name = name.toString();
    const bool isData = m.type == RtmpMessage::kDataAmf0 || m.type == RtmpMessage::kDataAmf3;
    if (!isData) {
        // A command may end after its name or its transaction id; the fields not reached keep
        // their defaults, so a bare name has transaction id 0.
        if (reader.atEnd()) return c;
        c.transactionId = reader.readAmf0().toDouble();
        if (reader.atEnd()) return c;
        c.commandObject = reader.readAmf0();
    }
    while (!reader.atEnd()) c.args.append(reader.readAmf0());
    return c;
}

RtmpMessage RtmpCommand::toMessage(bool amf3, quint32 streamId, quint32 chunkStreamId) const {
    RtmpMessage m;
    m.chunkStreamId = chunkStreamId;
    m.streamId = streamId;
    m.type = amf3 ? RtmpMessage::kCommandAmf3 : RtmpMessage::kCommandAmf0;
    // An AMF3 command starts with a format byte of 0, the one that read skips.
    if (amf3) m.payload.append(char(0));
    auto put = [&](const QVariant& v) {
        if (amf3) AmfWriter::writeAmf0Amf3(m.payload, v);
        else AmfWriter::writeAmf0(m.payload, v);
    };
    put(name);
    put(transactionId);
    put(commandObject);
    for (const QVariant& a : args) put(a);
    return m;
}

} // namespace platform::rtmp
