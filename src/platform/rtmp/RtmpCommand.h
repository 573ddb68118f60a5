#pragma once

#include "platform/rtmp/RtmpMessage.h"

#include <QString>
#include <QVariantList>

namespace platform::rtmp {

// A command message read or to be written: name, transaction id, command object, arguments.
struct RtmpCommand {
    QString name;
    double transactionId = 0;
    QVariant commandObject;
    QVariantList args;

    // Reads an AMF0 (type 20) or AMF3 (type 17) command or data message (15, 18; those have
    // no transaction id or command object: everything after the name lands in args).
    // Throws AmfError on malformed bytes.
    static RtmpCommand read(const RtmpMessage& message);
    // Writes as AMF3 command (with AMF3 objects) when amf3, else as AMF0.
    RtmpMessage toMessage(bool amf3, quint32 streamId = 0, quint32 chunkStreamId = 3) const;
};

} // namespace platform::rtmp
