#pragma once

#include <QByteArray>
#include <QCborValue>
#include <QVariant>

namespace platform {

// Object serialisation with registered type tags, on CBOR.
//
// A record whose type is registered (TypeRegistry) is written as CBOR tag 27 (a serialised
// object with its type name) around the array [type tag, payload]: the payload is a map of the
// record's stored members by name for a gadget or QObject record, the bytes for "ByteArray".
// A record of an unregistered type is written as a plain map of its members and reads back as an
// untyped QVariantMap. Lists are arrays, maps are maps with text keys, null texts are null.
// Members marked Transient (Q_CLASSINFO) and members declared STORED false are not written.
//
// Reading constructs only registered types. An unknown tag or damaged bytes are logged under
// "ObjectSerializer" and give nothing (an invalid QVariant) for that value. A member that is
// missing from the stored form keeps the default of a newly constructed record.
// A QObject record returned at the top (or directly in a returned list or map) belongs to the
// caller; one nested in a QObject record is parented to it.
class ObjectSerializer {
public:
    static QCborValue toCbor(const QVariant& value);
    static QVariant fromCbor(const QCborValue& value);

    static QByteArray writeObject(const QVariant& value);
    // Nothing (an invalid QVariant) when the bytes are not one whole serialised value.
    static QVariant readObject(const QByteArray& bytes);

    // A deep copy through the stored form: registered records come back typed, others untyped.
    static QVariant copy(const QVariant& value);

    // Frees the QObject records that a read handed to the caller (at the top, or in its lists
    // and maps at any depth): what a caller does when the value is not of the shape it expected.
    static void dispose(const QVariant& value);
};

} // namespace platform
