#pragma once

#include <QByteArray>
#include <QVariant>

namespace platform::rtmp {

// Writes QVariants as AMF0 or AMF3, the inverse of AmfReader's mapping: bool, whole numbers
// (AMF3 integer when they fit 29 bits), other numbers as double, strings, lists as dense arrays,
// maps as anonymous objects, dates, byte arrays (AMF3). An invalid QVariant is null. Strings and
// objects are always written in full, never as references, which every reader accepts.
class AmfWriter {
public:
    static void writeAmf0(QByteArray& out, const QVariant& value);
    static void writeAmf3(QByteArray& out, const QVariant& value);
    // An AMF0 value whose objects, arrays and byte arrays are switched to AMF3: the form of
    // command arguments on a connection whose object encoding is AMF3.
    static void writeAmf0Amf3(QByteArray& out, const QVariant& value);

    static void writeU29(QByteArray& out, quint32 value);
    static void writeAmf0ShortString(QByteArray& out, const QString& s);
};

} // namespace platform::rtmp
