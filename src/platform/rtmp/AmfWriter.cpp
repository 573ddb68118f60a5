/*
 * Appends QVariants to a byte array by testing the variant's type, writing a marker and then the
 * payload, with recursion for lists and maps. The AMF0 path moves to AMF3 for byte arrays and,
 * when asked, for lists and maps; whatever is nested in an AMF3 value stays AMF3. References are
 * not used, so a value that occurs twice is written out twice. Types without a branch of their own
 * are written as their text.
 */
#include "platform/rtmp/AmfWriter.h"

#include <QDateTime>
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace platform::rtmp {

namespace {

void putU16(QByteArray& out, quint16 v) {
    char b[2];
    qToBigEndian(v, b);
    out.append(b, 2);
}

void putU32(QByteArray& out, quint32 v) {
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

void putDouble(QByteArray& out, double d) {
    quint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    char b[8];
    qToBigEndian(bits, b);
    out.append(b, 8);
}

// Bool is absent because it has markers of its own; a numeric type missing from this list would be
// sent as text.
bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isList(const QVariant& v) {
    return v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList;
}

bool isMap(const QVariant& v) {
    return v.typeId() == QMetaType::QVariantMap || v.typeId() == QMetaType::QVariantHash;
}

void amf3Utf8(QByteArray& out, const QString& s) {
    QByteArray u = s.toUtf8();
    // The low bit 1 marks inline text: "abc" gets the header 7. An empty string is the single byte
    // 1, which also ends a list of names.
    AmfWriter::writeU29(out, (static_cast<quint32>(u.size()) << 1) | 1);
    out.append(u);
}

} // namespace

void AmfWriter::writeU29(QByteArray& out, quint32 v) {
    // Keeps the low 29 bits, which is how negative integers are sent: -1 becomes 0x1FFFFFFF and
    // goes out as four 0xFF bytes. A small value such as 128 takes two, 0x81 0x00.
    v &= 0x1FFFFFFF;
    if (v < 0x80) {
        out.append(char(v));
    } else if (v < 0x4000) {
        out.append(char((v >> 7) | 0x80));
        out.append(char(v & 0x7f));
    } else if (v < 0x200000) {
        out.append(char((v >> 14) | 0x80));
        out.append(char(((v >> 7) & 0x7f) | 0x80));
        out.append(char(v & 0x7f));
    } else {
        // The fourth byte carries 8 bits instead of 7, so the shifts are 22, 15 and 8 here.
        out.append(char((v >> 22) | 0x80));
        out.append(char(((v >> 15) & 0x7f) | 0x80));
        out.append(char(((v >> 8) & 0x7f) | 0x80));
        out.append(char(v & 0xff));
    }
}

void AmfWriter::writeAmf0ShortString(QByteArray& out, const QString& s) {
    // The length field has 16 bits, so longer text is cut at 65535 bytes; names have no long form,
    // unlike the string values in amf0().
    QByteArray u = s.toUtf8().left(0xFFFF);
    putU16(out, static_cast<quint16>(u.size()));
    out.append(u);
}

static void amf0(QByteArray& out, const QVariant& v, bool switchComplex) {
    // A null variant of string type is let through and written as a string, not as null.
    if (!v.isValid() || (v.isNull() && v.typeId() != QMetaType::QString)) {
        out.append(char(0x05));
    } else if (v.typeId() == QMetaType::Bool) {
        out.append(char(0x01));
        out.append(char(v.toBool() ? 1 : 0));
    } else if (isNumber(v)) {
        out.append(char(0x00));
        putDouble(out, v.toDouble());
    } else if (v.typeId() == QMetaType::QString) {
        QByteArray u = v.toString().toUtf8();
        if (u.size() <= 0xFFFF) {
            out.append(char(0x02));
            putU16(out, static_cast<quint16>(u.size()));
        } else {
            out.append(char(0x0C));
            putU32(out, static_cast<quint32>(u.size()));
        }
        out.append(u);
    } else if (switchComplex && (isList(v) || isMap(v) || v.typeId() == QMetaType::QByteArray)) {
        // Has to come before the list and map branches, which would write AMF0 containers.
        // Numbers, strings and dates stay AMF0 in either mode.
        out.append(char(0x11));
        AmfWriter::writeAmf3(out, v);
    } else if (isList(v)) {
        const QVariantList list = v.toList();
        out.append(char(0x0A));
        putU32(out, static_cast<quint32>(list.size()));
        for (const QVariant& e : list) amf0(out, e, switchComplex);
    } else if (isMap(v)) {
        const QVariantMap map = v.toMap();
        out.append(char(0x03));
        for (auto it = map.begin(); it != map.end(); ++it) {
            AmfWriter::writeAmf0ShortString(out, it.key());
            amf0(out, it.value(), switchComplex);
        }
        // An empty name followed by 0x09 closes the object. An empty key in the map is not
        // mistaken for it, as no value written here starts with 0x09.
        putU16(out, 0);
        out.append(char(0x09));
    } else if (v.typeId() == QMetaType::QDateTime) {
        out.append(char(0x0B));
        putDouble(out, static_cast<double>(v.toDateTime().toMSecsSinceEpoch()));
        putU16(out, 0);
    } else if (v.typeId() == QMetaType::QByteArray) {
        // AMF0 has no byte array type, so even plain AMF0 output switches to AMF3 for this one
        // value.
        out.append(char(0x11));
        AmfWriter::writeAmf3(out, v);
    } else {
        // The text lands in the string branch, so this recursion ends after one step.
        amf0(out, v.toString(), switchComplex);
    }
}

void AmfWriter::writeAmf0(QByteArray& out, const QVariant& value) { amf0(out, value, false); }

void AmfWriter::writeAmf0Amf3(QByteArray& out, const QVariant& value) { amf0(out, value, true); }

void AmfWriter::writeAmf3(QByteArray& out, const QVariant& v) {
    if (!v.isValid() || (v.isNull() && v.typeId() != QMetaType::QString && v.typeId() != QMetaType::QByteArray)) {
        out.append(char(0x01));
    } else if (v.typeId() == QMetaType::Bool) {
        out.append(char(v.toBool() ? 0x03 : 0x02));
    } else if (isNumber(v)) {
        const double d = v.toDouble();
        // Integer types within 29 signed bits take the compact form: 268435455 still fits,
        // 268435456 goes out as a double. A double holding 5.0 stays a double, so the receiver
        // sees the type that was given.
        const bool whole = v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
        if (whole && d >= -268435456.0 && d <= 268435455.0) {
            out.append(char(0x04));
            writeU29(out, static_cast<quint32>(v.toLongLong()));
        } else {
            out.append(char(0x05));
            putDouble(out, d);
        }
    } else if (v.typeId() == QMetaType::QString) {
        out.append(char(0x06));
        amf3Utf8(out, v.toString());
    } else if (v.typeId() == QMetaType::QByteArray) {
        const QByteArray b = v.toByteArray();
        out.append(char(0x0C));
        writeU29(out, (static_cast<quint32>(b.size()) << 1) | 1);
        out.append(b);
    } else if (isList(v)) {
        const QVariantList list = v.toList();
        out.append(char(0x09));
        writeU29(out, (static_cast<quint32>(list.size()) << 1) | 1);
        out.append(char(0x01));  // no associative part
        for (const QVariant& e : list) writeAmf3(out, e);
    } else if (isMap(v)) {
        const QVariantMap map = v.toMap();
        out.append(char(0x0A));
        out.append(char(0x0B));  // inline traits, dynamic, no sealed members
        out.append(char(0x01));  // anonymous class
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (it.key().isEmpty()) continue;  // the empty name ends the members
            amf3Utf8(out, it.key());
            writeAmf3(out, it.value());
        }
        out.append(char(0x01));
    } else if (v.typeId() == QMetaType::QDateTime) {
        out.append(char(0x08));
        // Inline date header: low bit set, no reference.
        out.append(char(0x01));
        putDouble(out, static_cast<double>(v.toDateTime().toMSecsSinceEpoch()));
    } else {
        writeAmf3(out, v.toString());
    }
}

} // namespace platform::rtmp
