/*
 * Parses JSON text into a QJsonValue and copies parsed values into records, lists and single
 * values described by run-time type information. parse lets StreamReader::check go first and uses
 * QJsonDocument when that returns no value. On the filling side, fillFrom walks a record's members
 * and hands each value to readAs, which picks a conversion by ValueKind and calls back into
 * fillFrom or readList for nested data. An invalid QVariant is the shared signal for "no usable
 * value": whoever receives it keeps the default already in place. The owner argument travels down
 * the recursion so that created QObjects get a parent.
 */
#include "platform/json/JsonReader.h"

#include "platform/json/Convert.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>

namespace platform::json {

namespace {

// These four are the only blanks the JSON grammar allows between tokens.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The converters below do not check for other types: numberOf and booleanOf treat what is left as
// text, textOf as a boolean. Callers must therefore test isScalar, or the type itself, beforehand.
bool isScalar(QJsonValue::Type t) {
    return t == QJsonValue::Double || t == QJsonValue::String || t == QJsonValue::Bool;
}

// The readers below take a QJsonValue or, on the hot path, a QJsonValueConstRef into the parsed
// container, which reads a member without copying it into a QJsonValue first.

template <typename J>
double numberOf(const J& json, QJsonValue::Type t) {
    if (t == QJsonValue::Double) return json.toDouble();
    if (t == QJsonValue::Bool) return json.toBool() ? 1.0 : 0.0;
    return Convert::textToNumber(json.toString());
}

template <typename J>
bool booleanOf(const J& json, QJsonValue::Type t) {
    if (t == QJsonValue::Bool) return json.toBool();
    if (t == QJsonValue::Double) {
        // The comparison of d with itself fails only for NaN, which therefore counts as false.
        const double d = json.toDouble();
        return d != 0 && d == d;
    }
    return !json.toString().isEmpty();
}

template <typename J>
QString textOf(const J& json, QJsonValue::Type t) {
    if (t == QJsonValue::String) {
        QString s = json.toString();
        // An empty text stays an empty text, not a null one, so it is written back as "".
        if (s.isNull()) s = QStringLiteral("");
        return s;
    }
    if (t == QJsonValue::Double) return Convert::numberToString(json.toDouble());
    return json.toBool() ? QStringLiteral("true") : QStringLiteral("false");
}

template <typename J>
qint64 int64Of(const J& json, QJsonValue::Type t) {
    // Integral numbers are kept exactly, beyond the 53 bits a double holds.
    if (t == QJsonValue::Double) {
        // toInteger returns its argument when the number is not a whole one in range. Asking with
        // two different defaults tells that failure from a real 0 or 1: 2.5 gives 0 and 1, which
        // differ, so it goes on to toInt64 and becomes 2.
        const qint64 a = json.toInteger(0), b = json.toInteger(1);
        if (a == b) return a;
    }
    return Convert::toInt64(numberOf(json, t));
}

// Brings a value to exactly the wanted type, for instance an int to an enum. A failed conversion
// gives an invalid variant, so a half-converted value is not stored.
QVariant converted(QVariant value, QMetaType type) {
    if (value.metaType() != type && !value.convert(type)) return QVariant();
    return value;
}

// Declared ahead because readAs, readList and fillFrom call one another for nested data.
template <typename J>
QVariant readAs(QMetaType type, ValueKind kind, const J& json, QObject* owner);

void fillFrom(const Record& target, const QJsonObject& object, QObject* owner);

// Builds the list inside the returned variant and fills its elements in place. Every array element
// adds one list element, even when it is null or has the wrong shape, so positions match: [1,
// null, 3] read as ints gives 1, 0, 3. A type that ListType does not know gives an invalid
// variant.
QVariant readList(QMetaType type, const QJsonArray& array, QObject* owner) {
    const ListType* list = ListType::find(type);
    if (!list) return QVariant();
    QVariant out(type);
    void* data = out.data();
    list->reserve(data, array.size());
    const RecordType* record = list->elementRecord();
    const QMetaType elementType = list->elementMetaType();
    const auto end = array.constEnd();
    if (record && record->isGadget()) {
        for (auto it = array.constBegin(); it != end; ++it) {
            // The pointer is used only until the next append, since growing a list may move its
            // elements.
            void* element = list->append(data);
            const QJsonValueConstRef e = *it;
            if (e.isObject()) fillFrom(Record(element, *record), e.toObject(), owner);
        }
    } else if (record) {
        for (auto it = array.constBegin(); it != end; ++it) {
            QObject* o = record->createObject(owner);
            const QJsonValueConstRef e = *it;
            // Objects nested inside this one are parented to it and not to owner, so they are
            // destroyed together with it.
            if (o && e.isObject()) fillFrom(Record(o), e.toObject(), o);
            list->setObject(list->append(data), o);
        }
    } else {
        const ValueKind elementKind = RecordType::classify(elementType);
        for (auto it = array.constBegin(); it != end; ++it) {
            // The default element is appended before the value is read, which is what holds the
            // place when readAs yields nothing.
            void* element = list->append(data);
            const QVariant v = readAs(elementType, elementKind, *it, owner);
            if (v.isValid()) {
                // The slot already holds a live element; it is destroyed first because construct
                // builds a new one in the same memory.
                elementType.destruct(element);
                elementType.construct(element, v.constData());
            }
        }
    }
    return out;
}

// Converts one JSON value to the given type, choosing by kind. The result is invalid for null,
// undefined and any shape the kind does not take. The caller passes kind along with type, so it
// must come from classifying that same type.
template <typename J>
QVariant readAs(QMetaType type, ValueKind kind, const J& json, QObject* owner) {
    const QJsonValue::Type t = json.type();
    if (t == QJsonValue::Null || t == QJsonValue::Undefined) return QVariant();
    const bool scalar = isScalar(t);
    switch (kind) {
        case ValueKind::Bool:
            return scalar ? QVariant(booleanOf(json, t)) : QVariant();
        case ValueKind::Int:
        case ValueKind::Enum:
            // An enum is read as a 32-bit integer first, then converted to its own type. Larger
            // numbers wrap before that: 4294967296 becomes 0.
            return scalar ? converted(QVariant(Convert::toInt32(numberOf(json, t))), type) : QVariant();
        case ValueKind::UInt:
            return scalar ? converted(QVariant(Convert::toUint32(numberOf(json, t))), type) : QVariant();
        case ValueKind::Int64:
            return scalar ? converted(QVariant(int64Of(json, t)), type) : QVariant();
        case ValueKind::UInt64: {
            if (!scalar) return QVariant();
            // Two readings are taken because neither covers the full range. The signed one keeps
            // 9007199254740993 exact where a double would round it, while the double reaches
            // values from 2^63 up. A negative such as -5 also takes the double road, where
            // toUint64 turns it into 0.
            const qint64 exact = int64Of(json, t);
            const double n = numberOf(json, t);
            return converted(
                QVariant(exact >= 0 && n < 9223372036854775807.0 ? quint64(exact) : Convert::toUint64(n)),
                type);
        }
        case ValueKind::Real:
            return scalar ? converted(QVariant(numberOf(json, t)), type) : QVariant();
        case ValueKind::Text:
            return scalar ? QVariant(textOf(json, t)) : QVariant();
        // A number is taken as milliseconds since the epoch in UTC, a text as an ISO date. A
        // boolean matches neither branch, so d stays invalid and the result is empty, just as for
        // a text that is no date.
        case ValueKind::Date: {
            QDateTime d;
            if (t == QJsonValue::Double)
                d = QDateTime::fromMSecsSinceEpoch(Convert::toInt64(json.toDouble()), Qt::UTC);
            else if (t == QJsonValue::String)
                d = QDateTime::fromString(json.toString(), Qt::ISODateWithMs);
            return d.isValid() ? QVariant(d) : QVariant();
        }
        case ValueKind::Gadget: {
            const RecordType* record = RecordType::forMetaType(type);
            if (!record || t != QJsonValue::Object) return QVariant();
            QVariant out(type);
            // The record is filled inside the variant's own storage. A gadget cannot be a QObject
            // parent, so owner is passed on unchanged for any objects nested in it.
            fillFrom(Record(out.data(), *record), json.toObject(), owner);
            return out;
        }
        case ValueKind::Object: {
            const RecordType* record = RecordType::forMetaType(type);
            if (!record || t != QJsonValue::Object) return QVariant();
            QObject* o = record->createObject(owner);
            if (!o) return QVariant();
            fillFrom(Record(o), json.toObject(), o);
            // The variant stores the pointer itself, hence the address of o. It does not own the
            // object: with a null owner, whoever takes the value must delete it.
            return QVariant(type, &o);
        }
        case ValueKind::List:
            return t == QJsonValue::Array ? readList(type, json.toArray(), owner) : QVariant();
        case ValueKind::VariantList:
            return t == QJsonValue::Array ? QVariant(json.toArray().toVariantList()) : QVariant();
        case ValueKind::VariantMap:
            return t == QJsonValue::Object ? QVariant(json.toObject().toVariantMap()) : QVariant();
        case ValueKind::Variant:
            return QVariant::fromValue(json.toVariant());
        case ValueKind::JsonValue:
            return QVariant::fromValue(QJsonValue(json));
        case ValueKind::JsonObject:
            return t == QJsonValue::Object ? QVariant::fromValue(json.toObject()) : QVariant();
        case ValueKind::JsonArray:
            return t == QJsonValue::Array ? QVariant::fromValue(json.toArray()) : QVariant();
        case ValueKind::Other:
            // Types without a rule of their own depend on the conversions QVariant knows; where
            // there is none, the result is invalid.
            return converted(json.toVariant(), type);
        case ValueKind::Invalid:
            break;
    }
    return QVariant();
}

// Writes members in the order the type declares them, whatever the order of keys in the object,
// and calls the marshall methods last, so those can rely on members being filled.
void fillFrom(const Record& target, const QJsonObject& object, QObject* owner) {
    const RecordType& type = *target.type();
    // New QObjects belong to the record when it is a QObject itself; a gadget passes on the owner
    // it was given.
    QObject* parent = target.object() ? target.object() : owner;
    const auto end = object.constEnd();
    for (const RecordType::Member& m : type.members()) {
        if (!m.writable || m.transient) continue;
        // Latin-1 keys are looked up as they are: no conversion, and the cheapest comparison.
        const auto it = m.latin1Key.isEmpty() ? object.constFind(m.key)
                                              : object.constFind(QLatin1StringView(m.latin1Key));
        // A missing key leaves the member untouched.
        if (it == end) continue;
        const QJsonValueConstRef json = *it;
        const ValueKind kind = m.kind();
        // The common member types are read into a value of their own type and written directly.
        const QJsonValue::Type t = json.type();
        const int id = m.type.id();
        // Null is not a scalar, so it skips these shortcuts and comes back from readAs as invalid,
        // which keeps the default.
        if (isScalar(t)) {
            if (kind == ValueKind::Text) {
                target.writeText(m, textOf(json, t));
                continue;
            }
            // The exact type id is compared and not the kind, because writeRaw is given the
            // address of a plain int. An enum member is read as an integer too, but must go
            // through readAs to be converted to its own type first.
            if (id == QMetaType::Int) {
                int v = Convert::toInt32(numberOf(json, t));
                target.writeRaw(m, &v);
                continue;
            }
            if (id == QMetaType::Bool) {
                bool v = booleanOf(json, t);
                target.writeRaw(m, &v);
                continue;
            }
            if (id == QMetaType::Double) {
                double v = numberOf(json, t);
                target.writeRaw(m, &v);
                continue;
            }
        }
        QVariant v = readAs(m.type, kind, json, parent);
        if (!v.isValid()) continue;
        // Raw writing needs storage of exactly the member's type. A Variant member gets a v that
        // holds the parsed value's own type, such as double or a list, so it goes through write
        // instead.
        if (v.metaType() == m.type)
            target.writeRaw(m, v.data());
        else
            target.write(m, v);
    }
    for (const RecordType::MarshallMethod& mm : type.marshallMethods()) {
        const auto it = object.constFind(mm.key);
        // There is no null check here: a key that is present with a null value still causes the
        // call, unlike for members.
        if (it != end) target.invoke(mm, *it);
    }
}

// shift is the number of bytes the parsed text has in front beyond the caller's text. Subtracting
// it maps the offset back to the caller's bytes, and the clamp keeps it from going negative.
ParseError errorOf(const QJsonParseError& e, qsizetype shift) {
    return ParseError(e.errorString(), qMax<qsizetype>(0, e.offset - shift));
}

}  // namespace

QJsonValue JsonReader::parse(const QByteArray& utf8) {
    // The document parser is more lenient than the grammar, and than the one-pass reader: the
    // text is checked by the latter's rules first, so both roads take the same texts.
    if (std::optional<QJsonValue> built = StreamReader::check(utf8)) return *built;
    // The document parser skips a byte order mark; so does the scalar path below.
    const qsizetype bom = utf8.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // i only serves to peek at the first significant character, which decides between the two ways
    // below; the document parser is still given the whole text.
    qsizetype i = bom;
    while (i < utf8.size() && isBlank(utf8.at(i))) ++i;
    QJsonParseError error{};
    if (i < utf8.size() && (utf8.at(i) == '{' || utf8.at(i) == '[')) {
        const QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
        if (error.error != QJsonParseError::NoError) throw errorOf(error, 0);
        return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }
    // The document parser takes only objects and arrays: read a scalar as the single element of
    // an array. Anything that does not make exactly one element was not one JSON value.
    QByteArray wrapped;
    wrapped.reserve(utf8.size() + 2);
    // The byte order mark has to be cut off here, since behind the added bracket it would no
    // longer stand at the start of the text.
    wrapped.append('[').append(QByteArrayView(utf8).sliced(bom)).append(']');
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &error);
    // One bracket was added and bom bytes were removed. With a mark the shift is 1 - 3 = -2, so
    // offset 1 in the wrapped text maps to byte 3, the first one after the mark.
    if (error.error != QJsonParseError::NoError) throw errorOf(error, 1 - bom);
    const QJsonArray array = doc.array();
    // The wrapping can turn bad input into a valid array: "1,2" becomes [1,2] with two elements,
    // and blank text becomes an empty one. Only a count of one proves a single value.
    if (array.size() != 1)
        throw ParseError(array.isEmpty() ? QStringLiteral("no value") : QStringLiteral("garbage at the end"),
                         utf8.size());
    return array.first();
}

// Parsing works on a UTF-8 copy, so offsets passed through errorOf count bytes and not characters
// of the string.
QJsonValue JsonReader::parse(const QString& text) {
    return parse(text.toUtf8());
}

// A null record is skipped without an error.
void JsonReader::fill(const Record& target, const QJsonObject& object, QObject* owner) {
    if (!target.isNull()) fillFrom(target, object, owner);
}

// Derives the kind from the type itself, which keeps the two arguments of readAs consistent.
QVariant JsonReader::readValue(QMetaType type, const QJsonValue& json, QObject* owner) {
    return readAs(type, RecordType::classify(type), json, owner);
}

}  // namespace platform::json
