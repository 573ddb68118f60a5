#pragma once

#include "platform/json/ListType.h"
#include "platform/json/ParseError.h"
#include "platform/json/Record.h"
#include "platform/json/RecordType.h"
#include "platform/json/StreamReader.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <type_traits>

namespace platform::json {

// Reads server replies into records by member name (see RecordType.h for how a record declares
// its members). For each member that can be written and is not Transient, the key is the member's
// name, exactly as spelled and cased, or its Marshall key; the member takes the key's value:
//  - a JSON object for a record member becomes a new record of that type, read by these rules
//    (a QObject record is made with the owning record as its parent);
//  - a JSON array for a typed list becomes a new list of the element type, each element read by
//    these rules (an element that is not an object becomes a record with its defaults);
//  - a JSON array for an untyped list (QVariantList) stays as parsed, objects as QVariantMap;
//  - a simple value is converted to the member's type (Convert): a number put into an int member
//    loses its fraction, a number into a text member becomes its text, and so on.
// Then every Marshall method whose key is present is called with the key's value. Keys naming no
// member are ignored. A missing key, a null value, or a value of the wrong shape (an object for a
// number member, a text for a record) leaves the member as the constructor made it.
//
// Two roads lead there. From text (read<T>, readList<T> on a text: what the record factories
// use), StreamReader reads the records in one pass and writes members in the reply's order. From
// a value already parsed (fill, readValue<T>, readList<T> on a QJsonArray), members are written in
// declaration order. Both accept exactly the texts of the JSON grammar (with a byte order mark
// before the text allowed) and refuse an object with a repeated key (see StreamReader.h).
class JsonReader {
public:
    // Any JSON text, top-level scalars ("true", "12", "\"id\"", "null") included. A text that is
    // not JSON (the empty text too) throws ParseError.
    static QJsonValue parse(const QByteArray& utf8);
    static QJsonValue parse(const QString& text);
    static QJsonValue parse(const char* utf8) { return parse(QByteArray(utf8)); }

    // Fills target from object. QObjects made for nested members are parented to the nearest
    // QObject record: the target itself when it is one, else owner.
    static void fill(const Record& target, const QJsonObject& object, QObject* owner = nullptr);
    static void fill(QObject* target, const QJsonObject& object) { fill(Record(target), object, target); }
    template <typename T>
    requires(std::is_class_v<T> &&
             !std::is_base_of_v<QObject, T>) static void fill(T& gadget, const QJsonObject& object,
                                                              QObject* owner = nullptr) {
        static const RecordType& type = RecordType::of<T>();
        fill(Record(&gadget, type), object, owner);
    }

    // A value of the given type made from json by the rules above; an invalid QVariant when json
    // gives none (missing, null, wrong shape).
    static QVariant readValue(QMetaType type, const QJsonValue& json, QObject* owner = nullptr);
};

// A gadget record is read by value, a QObject record as a new object (parented to parent; the
// caller owns it when parent is null).
template <typename T>
using ReadResult = std::conditional_t<std::is_base_of_v<QObject, T>, T*, T>;

// One record from a parsed value; anything but an object gives a record with its defaults.
template <typename T>
ReadResult<T> readValue(const QJsonValue& json, QObject* parent = nullptr) {
    if constexpr (std::is_base_of_v<QObject, T>) {
        static const RecordType& type = RecordType::of<T>();
        T* object = static_cast<T*>(type.createObject(parent));
        if (json.isObject()) JsonReader::fill(object, json.toObject());
        return object;
    } else {
        T record{};
        if (json.isObject()) JsonReader::fill(record, json.toObject(), parent);
        return record;
    }
}

// One record from a JSON text, read in one pass (StreamReader); anything but an object gives a
// record with its defaults, and a text that is not JSON throws ParseError.
template <typename T>
ReadResult<T> read(const QByteArray& utf8, QObject* parent = nullptr) {
    static const RecordType& type = RecordType::of<T>();
    if constexpr (std::is_base_of_v<QObject, T>) {
        std::unique_ptr<T> object(static_cast<T*>(type.createObject(nullptr)));
        StreamReader::readRecord(utf8, Record(object.get()), object.get());
        if (parent) object->setParent(parent);
        return object.release();
    } else {
        T record{};
        StreamReader::readRecord(utf8, Record(&record, type), parent);
        return record;
    }
}
template <typename T>
ReadResult<T> read(const QString& text, QObject* parent = nullptr) {
    return readValue<T>(JsonReader::parse(text), parent);
}
template <typename T>
ReadResult<T> read(const char* utf8, QObject* parent = nullptr) {
    return read<T>(QByteArray(utf8), parent);
}

// Every element of a parsed array read into T, in order.
template <typename T>
QList<ReadResult<T>> readList(const QJsonArray& array, QObject* parent = nullptr) {
    QList<ReadResult<T>> out;
    out.reserve(array.size());
    for (auto it = array.constBegin(), end = array.constEnd(); it != end; ++it) {
        const QJsonValueConstRef e = *it;
        if constexpr (std::is_base_of_v<QObject, T>) {
            out.append(readValue<T>(e, parent));
        } else {
            T& record = out.emplaceBack();  // filled in place
            if (e.isObject()) JsonReader::fill(record, e.toObject(), parent);
        }
    }
    return out;
}

// The list factories' rule: the text is parsed (not JSON, the empty text included, throws
// ParseError); a non-empty array gives its elements read into T, anything else (an empty array,
// an object, a scalar) gives no list.
template <typename T>
std::optional<QList<ReadResult<T>>> readList(const QByteArray& utf8, QObject* parent = nullptr) {
    static const RecordType& type = RecordType::of<T>();
    QList<ReadResult<T>> out;
    qsizetype count;
    if constexpr (std::is_base_of_v<QObject, T>) {
        try {
            count = StreamReader::readArray(
                utf8,
                [&] {
                    T* object = static_cast<T*>(type.createObject(nullptr));
                    out.append(object);
                    return Record(object);
                },
                nullptr);
        } catch (...) {
            qDeleteAll(out);
            throw;
        }
        if (parent)
            for (T* object : out) object->setParent(parent);
    } else {
        count = StreamReader::readArray(
            utf8, [&] { return Record(&out.emplaceBack(), type); }, parent);
    }
    if (count <= 0) return std::nullopt;
    return out;
}
template <typename T>
std::optional<QList<ReadResult<T>>> readList(const QString& text, QObject* parent = nullptr) {
    return readList<T>(text.toUtf8(), parent);
}
template <typename T>
std::optional<QList<ReadResult<T>>> readList(const char* utf8, QObject* parent = nullptr) {
    return readList<T>(QByteArray(utf8), parent);
}

}  // namespace platform::json
