#include "platform/json/JsonReader.h"

#include "platform/json/Convert.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonParseError>

namespace platform::json {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

QVariant readAs(QMetaType type, ValueKind kind, const QJsonValue& json, QObject* owner);

QVariant readText(const QJsonValue& json) {
    if (json.isString()) {
        QString s = json.toString();
        // An empty text stays an empty text, not a null one, so it is written back as "".
        if (s.isNull()) s = QStringLiteral("");
        return s;
    }
    if (json.isDouble() || json.isBool()) return Convert::toText(json);
    return QVariant();
}

bool isScalar(const QJsonValue& json) { return json.isDouble() || json.isString() || json.isBool(); }

QVariant converted(QVariant value, QMetaType type) {
    if (value.metaType() != type && !value.convert(type)) return QVariant();
    return value;
}

QVariant readList(QMetaType type, const QJsonValue& json, QObject* owner) {
    const ListType* list = ListType::find(type);
    if (!list || !json.isArray()) return QVariant();
    const QJsonArray array = json.toArray();
    QVariant out(type);
    void* data = out.data();
    list->reserve(data, array.size());
    const RecordType* record = list->elementRecord();
    const QMetaType elementType = list->elementMetaType();
    if (record && record->isGadget()) {
        for (const QJsonValue& e : array) {
            void* element = list->append(data);
            if (e.isObject()) JsonReader::fill(Record(element, *record), e.toObject(), owner);
        }
    } else if (record) {
        for (const QJsonValue& e : array) {
            QObject* o = record->createObject(owner);
            if (o && e.isObject()) JsonReader::fill(Record(o), e.toObject(), o);
            list->setObject(list->append(data), o);
        }
    } else {
        const ValueKind elementKind = RecordType::classify(elementType);
        for (const QJsonValue& e : array) {
            void* element = list->append(data);
            const QVariant v = readAs(elementType, elementKind, e, owner);
            if (v.isValid()) {
                elementType.destruct(element);
                elementType.construct(element, v.constData());
            }
        }
    }
    return out;
}

QVariant readAs(QMetaType type, ValueKind kind, const QJsonValue& json, QObject* owner) {
    if (json.isNull() || json.isUndefined()) return QVariant();
    switch (kind) {
        case ValueKind::Bool:
            return isScalar(json) ? QVariant(Convert::toBoolean(json)) : QVariant();
        case ValueKind::Int:
            return isScalar(json) ? converted(QVariant(Convert::toInt32(Convert::toNumber(json))), type)
                                  : QVariant();
        case ValueKind::UInt:
            return isScalar(json) ? converted(QVariant(Convert::toUint32(Convert::toNumber(json))), type)
                                  : QVariant();
        case ValueKind::Int64: {
            if (!isScalar(json)) return QVariant();
            // Integral numbers are kept exactly, beyond the 53 bits a double holds.
            const qint64 a = json.toInteger(0), b = json.toInteger(1);
            return converted(QVariant(a == b ? a : Convert::toInt64(Convert::toNumber(json))), type);
        }
        case ValueKind::UInt64: {
            if (!isScalar(json)) return QVariant();
            const qint64 a = json.toInteger(0), b = json.toInteger(1);
            return converted(QVariant(a == b && a >= 0 ? quint64(a) : Convert::toUint64(Convert::toNumber(json))),
                             type);
        }
        case ValueKind::Real:
            return isScalar(json) ? converted(QVariant(Convert::toNumber(json)), type) : QVariant();
        case ValueKind::Text:
            return readText(json);
        case ValueKind::Enum:
            return isScalar(json) ? converted(QVariant(Convert::toInt32(Convert::toNumber(json))), type)
                                  : QVariant();
        case ValueKind::Date: {
            QDateTime d;
            if (json.isDouble())
                d = QDateTime::fromMSecsSinceEpoch(Convert::toInt64(json.toDouble()), Qt::UTC);
            else if (json.isString())
                d = QDateTime::fromString(json.toString(), Qt::ISODateWithMs);
            return d.isValid() ? QVariant(d) : QVariant();
        }
        case ValueKind::Gadget: {
            const RecordType* record = RecordType::forMetaType(type);
            if (!record || !json.isObject()) return QVariant();
            QVariant out(type);
            JsonReader::fill(Record(out.data(), *record), json.toObject(), owner);
            return out;
        }
        case ValueKind::Object: {
            const RecordType* record = RecordType::forMetaType(type);
            if (!record || !json.isObject()) return QVariant();
            QObject* o = record->createObject(owner);
            if (!o) return QVariant();
            JsonReader::fill(Record(o), json.toObject(), o);
            return QVariant(type, &o);
        }
        case ValueKind::List:
            return readList(type, json, owner);
        case ValueKind::VariantList:
            return json.isArray() ? QVariant(json.toArray().toVariantList()) : QVariant();
        case ValueKind::VariantMap:
            return json.isObject() ? QVariant(json.toObject().toVariantMap()) : QVariant();
        case ValueKind::Variant:
            return QVariant::fromValue(json.toVariant());
        case ValueKind::JsonValue:
            return QVariant::fromValue(json);
        case ValueKind::JsonObject:
            return json.isObject() ? QVariant::fromValue(json.toObject()) : QVariant();
        case ValueKind::JsonArray:
            return json.isArray() ? QVariant::fromValue(json.toArray()) : QVariant();
        case ValueKind::Other:
            return converted(json.toVariant(), type);
        case ValueKind::Invalid:
            break;
    }
    return QVariant();
}

ParseError errorOf(const QJsonParseError& e, qsizetype shift) {
    return ParseError(e.errorString(), qMax<qsizetype>(0, e.offset - shift));
}

} // namespace

QJsonValue JsonReader::parse(const QByteArray& utf8) {
    qsizetype i = 0;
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
    wrapped.append('[').append(utf8).append(']');
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError) throw errorOf(error, 1);
    const QJsonArray array = doc.array();
    if (array.size() != 1)
        throw ParseError(array.isEmpty() ? QStringLiteral("no value") : QStringLiteral("garbage at the end"),
                         utf8.size());
    return array.first();
}

QJsonValue JsonReader::parse(const QString& text) { return parse(text.toUtf8()); }

void JsonReader::fill(const Record& target, const QJsonObject& object, QObject* owner) {
    if (target.isNull()) return;
    const RecordType& type = *target.type();
    QObject* parent = target.object() ? target.object() : owner;
    const auto end = object.constEnd();
    for (const RecordType::Member& m : type.members()) {
        if (!m.writable || m.transient) continue;
        const auto it = object.constFind(m.key);
        if (it == end) continue;
        const ValueKind kind = m.kind();
        const QVariant v = readAs(m.type, kind, it.value(), parent);
        if (!v.isValid()) continue;
        if (kind == ValueKind::Text && v.toString().isEmpty() && target.read(m).toString().isNull()) {
            // A property write compares with QString's ==, where a null text equals the empty
            // one, so "" would not replace null; step through another text so it does (an empty
            // text and no text are told apart by the writer and by isNullOrEmptyGuid).
            target.write(m, QStringLiteral(" "));
        }
        target.write(m, v);
    }
    for (const RecordType::MarshallMethod& mm : type.marshallMethods()) {
        const auto it = object.constFind(mm.key);
        if (it != end) target.invoke(mm, it.value());
    }
}

QVariant JsonReader::readValue(QMetaType type, const QJsonValue& json, QObject* owner) {
    return readAs(type, RecordType::classify(type), json, owner);
}

} // namespace platform::json
