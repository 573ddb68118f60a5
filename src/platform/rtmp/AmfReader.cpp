/*
 * Decodes a byte view front to back with one cursor: primitive readers check the remaining length
 * and advance, and the recursive value readers for AMF0 and AMF3 switch on a marker byte and build
 * on them. Objects and arrays take a slot in a reference table before their contents are read and
 * fill it afterwards, so indexes follow the order in which they begin. AMF0 references last as
 * long as the reader, while each top-level AMF3 value starts with empty tables. A throw leaves
 * cursor, depth and tables as they stood, so the reader is not usable after an error.
 */
#include "platform/rtmp/AmfReader.h"

#include "platform/rtmp/AmfError.h"

#include <QDateTime>
#include <QTimeZone>
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace platform::rtmp {

namespace {
constexpr quint8 kAmf0Number = 0x00, kAmf0Boolean = 0x01, kAmf0String = 0x02, kAmf0Object = 0x03,
                 kAmf0Null = 0x05, kAmf0Undefined = 0x06, kAmf0Reference = 0x07,
                 kAmf0EcmaArray = 0x08, kAmf0ObjectEnd = 0x09, kAmf0StrictArray = 0x0A,
                 kAmf0Date = 0x0B, kAmf0LongString = 0x0C, kAmf0Unsupported = 0x0D,
                 kAmf0XmlDocument = 0x0F, kAmf0TypedObject = 0x10, kAmf0SwitchToAmf3 = 0x11;

constexpr quint8 kAmf3Undefined = 0x00, kAmf3Null = 0x01, kAmf3False = 0x02, kAmf3True = 0x03,
                 kAmf3Integer = 0x04, kAmf3Double = 0x05, kAmf3String = 0x06, kAmf3XmlDoc = 0x07,
                 kAmf3Date = 0x08, kAmf3Array = 0x09, kAmf3Object = 0x0A, kAmf3Xml = 0x0B,
                 kAmf3ByteArray = 0x0C, kAmf3VectorInt = 0x0D, kAmf3VectorUint = 0x0E,
                 kAmf3VectorDouble = 0x0F, kAmf3VectorObject = 0x10, kAmf3Dictionary = 0x11;

QDateTime dateFromMs(double ms) {
    // The range test (8.64e15 ms is 100 million days) comes before the cast, because converting a
    // double that does not fit a qint64 is undefined. NaN and infinity give an invalid date as
    // well.
    if (!std::isfinite(ms) || std::fabs(ms) > 8.64e15) return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms), Qt::UTC);
}
} // namespace

// The primitive readers call this before they touch the data or move the cursor. Comparing with
// remaining() avoids the overflow that adding n to the position could cause.
void AmfReader::need(qsizetype n) const {
    if (n < 0 || remaining() < n) throw AmfError("AMF value runs past the end of its message");
}

void AmfReader::count(qint64 weight) {
    // The total grows over the reader's whole life, so 200000 is the budget for all its top-level
    // values together, not for each.
    _values += weight;
    if (_values > kMaxValues) throw AmfError("AMF message expands to too many values");
}

void AmfReader::enter() {
    // Throws on the 65th open level, which also bounds the C++ recursion. AMF0 and AMF3 share the
    // counter, and every successful path pairs this with leave().
    if (++_depth > kMaxDepth) throw AmfError("AMF values nested too deeply");
}

quint8 AmfReader::u8() {
    need(1);
    return static_cast<quint8>(_data[_pos++]);
}

quint16 AmfReader::u16() {
    need(2);
    quint16 v = qFromBigEndian<quint16>(_data.data() + _pos);
    _pos += 2;
    return v;
}

quint32 AmfReader::u32() {
    need(4);
    quint32 v = qFromBigEndian<quint32>(_data.data() + _pos);
    _pos += 4;
    return v;
}

double AmfReader::f64() {
    need(8);
    quint64 bits = qFromBigEndian<quint64>(_data.data() + _pos);
    _pos += 8;
    double d;
    // Copying the bits avoids the aliasing problem of reading an integer through a double pointer.
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

QByteArray AmfReader::bytes(qsizetype n) {
    // Checked before the copy is allocated, so a huge length in a short message costs no memory.
    // The copy lets the result outlive the viewed buffer.
    need(n);
    QByteArray b(_data.data() + _pos, n);
    _pos += n;
    return b;
}

// ---- AMF0 ----

QVariant AmfReader::readAmf0() {
    return amf0Value();
}

QString AmfReader::amf0ShortString() { return QString::fromUtf8(bytes(u16())); }

QVariantMap AmfReader::amf0Members() {
    QVariantMap members;
    for (;;) {
        QString name = amf0ShortString();
        // An empty name ends the members only when the end marker follows (00 00 09); before any
        // other byte it is an ordinary member. A repeated name keeps its last value.
        if (name.isEmpty() && remaining() >= 1 && static_cast<quint8>(_data[_pos]) == kAmf0ObjectEnd) {
            ++_pos;
            break;
        }
        members.insert(name, amf0Value());
    }
    return members;
}

QVariant AmfReader::amf0Value() {
    count(1);
    const quint8 marker = u8();
    switch (marker) {
    case kAmf0Number: return f64();
    case kAmf0Boolean: return u8() != 0;
    case kAmf0String: return amf0ShortString();
    case kAmf0LongString:
    case kAmf0XmlDocument: return QString::fromUtf8(bytes(u32()));
    case kAmf0Null:
    case kAmf0Undefined:
    case kAmf0Unsupported: return QVariant();
    case kAmf0Date: {
        double ms = f64();
        u16();  // time zone: reserved, always sent as 0
        return dateFromMs(ms);
    }
    case kAmf0Reference: {
        quint16 index = u16();
        if (index >= _amf0Objects.size()) throw AmfError("AMF0 reference to an unknown object");
        const Complex& c = _amf0Objects[index];
        // A slot exists from the moment its object begins, so an object that names itself finds
        // done still false.
        if (!c.done) throw AmfError("AMF0 reference loop");
        // Charges for the contents again: an array of three numbers cost 1 + 3 values when read,
        // and a reference to it costs 1 for itself and 3 here.
        count(c.weight);
        return c.value;
    }
    case kAmf0Object:
    case kAmf0EcmaArray:
    case kAmf0TypedObject: {
        enter();
        if (marker == kAmf0EcmaArray) u32();  // a count hint only; the end marker closes it
        if (marker == kAmf0TypedObject) amf0ShortString();  // class name: we read members only
        // Nested objects take the slots after this one. The index is kept rather than a reference,
        // since push_back may move the vector's elements.
        qsizetype index = static_cast<qsizetype>(_amf0Objects.size());
        _amf0Objects.push_back({});
        qint64 before = _values;
        QVariantMap m = amf0Members();
        _amf0Objects[index] = {m, std::max<qint64>(1, _values - before), true};
        leave();
        return m;
    }
    case kAmf0StrictArray: {
        enter();
        quint32 n = u32();
        // A claim of 1000000 elements in a 20-byte message fails here, before the loop. The cap
        // keeps the converted count from going negative where qsizetype has 32 bits.
        need(static_cast<qsizetype>(std::min<quint32>(n, 0x7fffffff)));  // each element takes a byte at least
        qsizetype index = static_cast<qsizetype>(_amf0Objects.size());
        _amf0Objects.push_back({});
        qint64 before = _values;
        QVariantList list;
        for (quint32 i = 0; i < n; ++i) list.append(amf0Value());
        _amf0Objects[index] = {list, std::max<qint64>(1, _values - before), true};
        leave();
        return list;
    }
    case kAmf0SwitchToAmf3: {
        // Only the AMF3 tables start over; depth and value totals carry on from the surrounding
        // AMF0 data.
        _amf3Strings.clear();
        _amf3Objects.clear();
        _amf3Traits.clear();
        return amf3Value();
    }
    case kAmf0ObjectEnd: throw AmfError("AMF0 object end outside an object");
    default: throw AmfError("unknown AMF0 marker " + std::to_string(marker));
    }
}

// ---- AMF3 ----

QVariant AmfReader::readAmf3() {
    _amf3Strings.clear();
    _amf3Objects.clear();
    _amf3Traits.clear();
    return amf3Value();
}

// The first three bytes give 7 bits each, their top bit saying that another byte follows; a fourth
// gives all 8, making 29. The bytes 0x81 0x00 give (1 << 7) | 0 = 128.
quint32 AmfReader::u29() {
    quint32 v = 0;
    for (int i = 0; i < 3; ++i) {
        quint8 b = u8();
        v = (v << 7) | (b & 0x7f);
        if (!(b & 0x80)) return v;
    }
    return (v << 8) | u8();
}

QString AmfReader::amf3String() {
    quint32 h = u29();
    // The low bit tells inline text (1) from a reference (0), and the rest is the byte length or
    // the index: 0x07 is three bytes of text, 0x02 is the string at index 1.
    if (!(h & 1)) {
        quint32 index = h >> 1;
        if (index >= _amf3Strings.size()) throw AmfError("AMF3 reference to an unknown string");
        return _amf3Strings[index];
    }
    QString s = QString::fromUtf8(bytes(static_cast<qsizetype>(h >> 1)));
    // The empty string takes no index; storing it would shift all later references.
    if (!s.isEmpty()) _amf3Strings.push_back(s);
    return s;
}

QVariant AmfReader::amf3Reference(quint32 index) {
    if (index >= _amf3Objects.size()) throw AmfError("AMF3 reference to an unknown object");
    const Complex& c = _amf3Objects[index];
    if (!c.done) throw AmfError("AMF3 reference loop");
    count(c.weight);
    return c.value;
}

// Must be followed by amf3Finish() once the contents are read: that call closes the level opened
// here, and until then a reference to the entry is refused as a loop.
qsizetype AmfReader::amf3NewComplex() {
    enter();
    _amf3Objects.push_back({});
    return static_cast<qsizetype>(_amf3Objects.size()) - 1;
}

void AmfReader::amf3Finish(qsizetype index, const QVariant& value, qint64 weightBefore) {
    _amf3Objects[index] = {value, std::max<qint64>(1, _values - weightBefore), true};
    leave();
}

QVariant AmfReader::amf3Value() {
    count(1);
    const quint8 marker = u8();
    switch (marker) {
    case kAmf3Undefined:
    case kAmf3Null: return QVariant();
    case kAmf3False: return false;
    case kAmf3True: return true;
    case kAmf3Integer: {
        quint32 v = u29();
        // Bit 28 is the sign: 0x1FFFFFFF becomes 0xFFFFFFFF, which is -1, while 0x0FFFFFFF stays
        // 268435455.
        return static_cast<int>(v & 0x10000000 ? v | 0xE0000000u : v);  // 29-bit two's complement
    }
    case kAmf3Double: return f64();
    case kAmf3String: return amf3String();
    case kAmf3XmlDoc:
    case kAmf3Xml:
    case kAmf3ByteArray:
    case kAmf3Date: {
        // Dates, XML and byte arrays take slots in the same table as objects; leaving them out
        // would make later references hit the wrong entry. For an inline date the upper header
        // bits are unused.
        quint32 h = u29();
        if (!(h & 1)) return amf3Reference(h >> 1);
        qsizetype index = amf3NewComplex();
        qint64 before = _values;
        QVariant v;
        if (marker == kAmf3Date) v = dateFromMs(f64());
        else if (marker == kAmf3ByteArray) v = bytes(static_cast<qsizetype>(h >> 1));
        else v = QString::fromUtf8(bytes(static_cast<qsizetype>(h >> 1)));
        amf3Finish(index, v, before);
        return v;
    }
    case kAmf3Array: {
        quint32 h = u29();
        if (!(h & 1)) return amf3Reference(h >> 1);
        const quint32 dense = h >> 1;
        // The dense count stands in the header, but the named part comes before the dense values
        // in the data.
        need(dense);
        qsizetype index = amf3NewComplex();
        qint64 before = _values;
        QVariantMap assoc;
        for (;;) {
            QString key = amf3String();
            if (key.isEmpty()) break;
            assoc.insert(key, amf3Value());
        }
        QVariant result;
        if (assoc.isEmpty()) {
            QVariantList list;
            for (quint32 i = 0; i < dense; ++i) list.append(amf3Value());
            result = list;
        } else {
            // Mixed arrays become one map: a named entry "a" and two dense items give the keys
            // "a", "0" and "1". A dense item replaces a named entry with the same key.
            for (quint32 i = 0; i < dense; ++i) assoc.insert(QString::number(i), amf3Value());
            result = assoc;
        }
        amf3Finish(index, result, before);
        return result;
    }
    case kAmf3Object: {
        quint32 h = u29();
        if (!(h & 1)) return amf3Reference(h >> 1);
        Traits traits;
        if (!(h & 2)) {
            quint32 t = h >> 2;
            if (t >= _amf3Traits.size()) throw AmfError("AMF3 reference to unknown traits");
            // A copy, because nested objects read below may add traits and move the vector's
            // elements.
            traits = _amf3Traits[t];
        } else {
            // Header bits from the lowest: inline object, inline traits, externalizable, dynamic,
            // then the count of sealed names. An externalizable class defines its own byte layout,
            // so the end of its data cannot be found here.
            if (h & 4) throw AmfError("AMF3 externalizable object cannot be read");
            traits.dynamic = (h & 8) != 0;
            const quint32 sealed = h >> 4;
            need(sealed);
            traits.className = amf3String();
            for (quint32 i = 0; i < sealed; ++i) traits.members.push_back(amf3String());
            // Stored before the member values are read, since objects among them may already refer
            // to these traits.
            _amf3Traits.push_back(traits);
        }
        qsizetype index = amf3NewComplex();
        qint64 before = _values;
        QVariantMap m;
        // Sealed values follow in the order of their names, without repeating them; a dynamic
        // object then adds name and value pairs up to an empty name.
        for (const QString& name : traits.members) m.insert(name, amf3Value());
        if (traits.dynamic) {
            for (;;) {
                QString key = amf3String();
                if (key.isEmpty()) break;
                m.insert(key, amf3Value());
            }
        }
        amf3Finish(index, m, before);
        return m;
    }
    case kAmf3VectorInt:
    case kAmf3VectorUint:
    case kAmf3VectorDouble:
    case kAmf3VectorObject: {
        quint32 h = u29();
        if (!(h & 1)) return amf3Reference(h >> 1);
        const quint32 n = h >> 1;
        u8();  // fixed-length flag
        // Least bytes per item; an object item has at least its marker. Three doubles therefore
        // need 24 bytes.
        const qsizetype itemSize = marker == kAmf3VectorDouble ? 8 : marker == kAmf3VectorObject ? 1 : 4;
        need(static_cast<qsizetype>(n) * itemSize);
        qsizetype index = amf3NewComplex();
        qint64 before = _values;
        if (marker == kAmf3VectorObject) amf3String();  // element type name
        QVariantList list;
        for (quint32 i = 0; i < n; ++i) {
            if (marker == kAmf3VectorObject) {
                list.append(amf3Value());
                continue;
            }
            // These items have no marker and bypass amf3Value(), so they are counted here.
            // Unsigned ones become double because an int ends at 2147483647.
            count(1);
            if (marker == kAmf3VectorInt) list.append(static_cast<int>(u32()));
            else if (marker == kAmf3VectorUint) list.append(static_cast<double>(u32()));
            else list.append(f64());
        }
        amf3Finish(index, list, before);
        return list;
    }
    case kAmf3Dictionary: {
        quint32 h = u29();
        if (!(h & 1)) return amf3Reference(h >> 1);
        const quint32 n = h >> 1;
        u8();  // weak keys flag
        // A key and a value take at least one byte each.
        need(static_cast<qsizetype>(n) * 2);
        qsizetype index = amf3NewComplex();
        qint64 before = _values;
        QVariantMap m;
        for (quint32 i = 0; i < n; ++i) {
            // Keys are reduced to text, so the number 1 and the string "1" become one entry and
            // the later value wins.
            QString key = amf3Value().toString();
            m.insert(key, amf3Value());
        }
        amf3Finish(index, m, before);
        return m;
    }
    default: throw AmfError("unknown AMF3 marker " + std::to_string(marker));
    }
}

} // namespace platform::rtmp
