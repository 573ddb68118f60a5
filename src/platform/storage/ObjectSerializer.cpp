#include "platform/storage/ObjectSerializer.h"

#include "platform/json/ListType.h"
#include "platform/json/Record.h"
#include "platform/json/RecordType.h"
#include "platform/logging/Log.h"
#include "platform/storage/TypeRegistry.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamReader>
#include <QDateTime>
#include <QMetaProperty>
#include <QSequentialIterable>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <optional>
#include <vector>

namespace platform {

namespace {

// CBOR's registered tag for a serialised object with its type name: [typename, arguments].
constexpr auto kObjectTag = QCborTag(27);
// Deeper than any record of the client; a stored value nested further is damaged or hostile.
constexpr int kMaxDepth = 64;

const logging::Logger& log() { return logging::Log::getLogger(QStringLiteral("ObjectSerializer")); }

bool isQObjectPointer(QMetaType t) { return t.flags().testFlag(QMetaType::PointerToQObject); }
bool isGadget(QMetaType t) { return t.flags().testFlag(QMetaType::IsGadget) && t.metaObject(); }

// The members a record stores: readable (for writing) or writable (for reading), neither
// Transient nor declared STORED false.
bool stored(const json::RecordType::Member& m) { return !m.transient && m.property.isStored(); }

// Qt's CBOR reader hands a text back through its UTF-8 decoder, which takes a U+FEFF at the start
// for a byte order mark and drops it: a contact number "\uFEFF2000" would come back as "2000" and
// be stored again as other bytes. A text that begins with one is written with one more, which the
// reader drops; the probe keeps that right on a Qt whose reader keeps the character.
constexpr QChar kMark(0xFEFF);
bool readerDropsLeadingMark() {
    static const bool drops = [] {
        const QString probe = QString(kMark) + QLatin1Char('x');
        return QCborValue::fromCbor(QCborValue(probe).toCbor()).toString() != probe;
    }();
    return drops;
}

QCborValue typed(const QString& tag, const QCborValue& payload) { return QCborValue(kObjectTag, QCborArray{tag, payload}); }

QCborValue encode(const QVariant& value, int depth);

QCborValue encodeMembers(const json::Record& record, int depth) {
    QCborMap map;
    for (const json::RecordType::Member& m : record.type()->members())
        if (m.readable && stored(m)) map.insert(m.name, encode(record.read(m), depth + 1));
    return map;
}

QCborValue encodeList(const json::ListType& list, const QVariant& value, int depth) {
    QCborArray array;
    const void* data = value.constData();
    for (qsizetype i = 0; i < list.size(data); ++i)
        array.append(encode(list.elementsAreObjects() ? QVariant::fromValue(list.objectAt(data, i)) : list.valueAt(data, i), depth + 1));
    return array;
}

QCborValue encode(const QVariant& value, int depth) {
    if (depth > kMaxDepth) {
        log().error(QStringLiteral("ObjectSerializer.writeObject: nested deeper than %1 levels; written as null").arg(kMaxDepth));
        return QCborValue(nullptr);
    }
    if (!value.isValid()) return QCborValue(nullptr);
    const QMetaType type = value.metaType();
    switch (type.id()) {
        case QMetaType::Bool: return QCborValue(value.toBool());
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar: return QCborValue(value.toLongLong());
        case QMetaType::ULong:
        case QMetaType::ULongLong: {
            const qulonglong u = value.toULongLong();
            if (u > qulonglong(std::numeric_limits<qint64>::max())) return QCborValue(double(u));
            return QCborValue(qint64(u));
        }
        case QMetaType::Float:
        case QMetaType::Double: return QCborValue(value.toDouble());
        case QMetaType::QString: {
            // "none" and "" are different values of a text member; a null text stays null.
            const QString text = value.toString();
            if (text.isNull()) return QCborValue(nullptr);
            // The reader would take a leading U+FEFF for a byte order mark: one more goes first.
            if (text.startsWith(kMark) && readerDropsLeadingMark()) return QCborValue(QString(kMark + text));
            return QCborValue(text);
        }
        case QMetaType::Nullptr: return QCborValue(nullptr);
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            if (const auto* e = TypeRegistry::byType(type)) return typed(e->tag, QCborValue(bytes));
            return QCborValue(bytes);
        }
        case QMetaType::QDateTime:
        case QMetaType::QUrl:
        case QMetaType::QUuid: return QCborValue::fromVariant(value);
        case QMetaType::QVariantMap:
        case QMetaType::QVariantHash: {
            QCborMap map;
            const QVariantMap m = value.toMap();
            for (auto it = m.begin(); it != m.end(); ++it) map.insert(it.key(), encode(it.value(), depth + 1));
            return map;
        }
        default: break;
    }
    if (type.flags().testFlag(QMetaType::IsEnumeration)) return QCborValue(value.toLongLong());
    if (isQObjectPointer(type)) {
        QObject* obj = value.value<QObject*>();
        if (!obj) return QCborValue(nullptr);
        const json::Record record(obj);
        if (record.isNull()) return QCborValue(nullptr);
        const QCborValue members = encodeMembers(record, depth);
        if (const auto* e = TypeRegistry::byMetaObject(obj->metaObject())) return typed(e->tag, members);
        return members;
    }
    if (isGadget(type)) {
        const json::Record record = json::Record::view(value);
        if (record.isNull()) return QCborValue(nullptr);
        const QCborValue members = encodeMembers(record, depth);
        if (const auto* e = TypeRegistry::byType(type)) return typed(e->tag, members);
        return members;
    }
    if (const json::ListType* list = json::ListType::find(type)) return encodeList(*list, value, depth);
    if (value.canView<QSequentialIterable>()) {
        QCborArray array;
        const QSequentialIterable items = value.value<QSequentialIterable>();
        for (const QVariant& item : items) array.append(encode(item, depth + 1));
        return array;
    }
    const QCborValue plain = QCborValue::fromVariant(value);
    if (plain.isUndefined() || plain.isInvalid()) {
        log().error(QStringLiteral("ObjectSerializer.writeObject: a value of type %1 cannot be stored; written as null")
                        .arg(QString::fromLatin1(type.name())));
        return QCborValue(nullptr);
    }
    return plain;
}

// What one read creates. QObject records that end up neither returned to the caller nor
// parented to another record are deleted, so a half-filled graph never leaks.
struct ReadContext {
    std::vector<QObject*> created;
};

std::optional<QVariant> decode(const QCborValue& value, ReadContext& ctx, int depth);

bool fitTo(QVariant& v, QMetaType target);

// A typed list (QList<Gadget>, QList<Obj*>, QStringList, ...) built from decoded elements;
// elements that do not fit are dropped and logged.
bool fitToList(QVariant& v, const json::ListType& list) {
    if (v.metaType() != QMetaType::fromType<QVariantList>()) return false;
    QVariant out = list.create();
    void* data = out.data();
    const QMetaType element = list.elementMetaType();
    for (const QVariant& item : v.toList()) {
        if (list.elementsAreObjects()) {
            QObject* obj = isQObjectPointer(item.metaType()) ? item.value<QObject*>() : nullptr;
            if (!obj || !obj->metaObject()->inherits(element.metaObject())) {
                log().error(QStringLiteral("ObjectSerializer.readObject: a %1 list element is of another type; dropped")
                                .arg(QString::fromLatin1(element.name())));
                continue;
            }
            list.setObject(list.append(data), obj);
        } else {
            QVariant e = item;
            if (!fitTo(e, element)) {
                log().error(QStringLiteral("ObjectSerializer.readObject: a %1 list element does not fit; dropped")
                                .arg(QString::fromLatin1(element.name())));
                continue;
            }
            void* slot = list.append(data);
            element.destruct(slot);
            element.construct(slot, e.constData());
        }
    }
    v = out;
    return true;
}

// Fits a decoded value to a member's type; false when it cannot be made to fit.
bool fitTo(QVariant& v, QMetaType target) {
    if (v.metaType() == target) return true;
    if (!v.isValid()) {
        v = QVariant(target);  // stored null: the type's empty value (a null text, a null pointer)
        return true;
    }
    if (const json::ListType* list = json::ListType::find(target)) return fitToList(v, *list);
    // Only a stored list fills a list member: Qt would make a list of a byte string's bytes or a
    // text's characters, and the member would be stored back as something else.
    if ((target == QMetaType::fromType<QVariantList>() || target == QMetaType::fromType<QStringList>() ||
         target == QMetaType::fromType<QByteArrayList>()) &&
        v.metaType() != QMetaType::fromType<QVariantList>())
        return false;
    // An object member takes only an object of its class; Qt's conversion checks the class.
    if (isQObjectPointer(target) != isQObjectPointer(v.metaType())) return false;
    if (isGadget(target) || isGadget(v.metaType())) return false;
    QVariant converted = v;
    if (!converted.convert(target)) return false;
    v = converted;
    return true;
}

bool holdsObject(const QVariant& v) {
    if (isQObjectPointer(v.metaType())) return true;
    if (v.metaType() == QMetaType::fromType<QVariantList>()) {
        for (const QVariant& item : v.toList())
            if (holdsObject(item)) return true;
    } else if (v.metaType() == QMetaType::fromType<QVariantMap>()) {
        const QVariantMap map = v.toMap();
        for (const QVariant& item : map)
            if (holdsObject(item)) return true;
    }
    return false;
}

// Gives the objects in a member's new value to the record that now holds them.
void adopt(QObject* owner, const QVariant& v) {
    if (isQObjectPointer(v.metaType())) {
        if (QObject* child = v.value<QObject*>()) child->setParent(owner);
    } else if (const json::ListType* list = json::ListType::find(v.metaType()); list && list->elementsAreObjects()) {
        for (qsizetype i = 0; i < list->size(v.constData()); ++i)
            if (QObject* child = list->objectAt(v.constData(), i)) child->setParent(owner);
    } else if (v.metaType() == QMetaType::fromType<QVariantList>()) {
        for (const QVariant& item : v.toList()) adopt(owner, item);
    } else if (v.metaType() == QMetaType::fromType<QVariantMap>()) {
        const QVariantMap map = v.toMap();
        for (const QVariant& item : map) adopt(owner, item);
    }
}

// A MEMBER property assigns only a value that compares unequal, and a null text equals "".
// Where only the null-ness differs, the member first takes another value so that the stored
// one is really assigned.
void writeMember(const json::Record& record, const json::RecordType::Member& m, const QVariant& v) {
    if (m.type == QMetaType::fromType<QString>()) {
        const QString current = record.read(m).toString();
        const QString next = v.toString();
        if (current == next && current.isNull() != next.isNull()) record.write(m, QVariant(QStringLiteral("\x01")));
    } else if (m.type == QMetaType::fromType<QByteArray>()) {
        const QByteArray current = record.read(m).toByteArray();
        const QByteArray next = v.toByteArray();
        if (current == next && current.isNull() != next.isNull()) record.write(m, QVariant(QByteArray("\x01")));
    }
    record.write(m, v);
}

void fillMembers(const json::Record& record, const QCborMap& storedMembers, const QString& tag, ReadContext& ctx, int depth) {
    QObject* owner = record.object();
    for (auto it = storedMembers.begin(); it != storedMembers.end(); ++it) {
        const QString name = it.key().toString();
        const json::RecordType::Member* member = record.type()->member(name);
        if (!member || !member->writable || !stored(*member)) continue;  // a member this version no longer has
        std::optional<QVariant> v = decode(it.value(), ctx, depth + 1);
        if (!v) continue;  // logged where it failed; the member keeps its default
        if (!owner && holdsObject(*v)) {
            // A gadget is copied freely and owns nothing; the objects are freed with the read.
            log().error(QStringLiteral("ObjectSerializer.readObject: %1.%2: a plain record cannot own an object; left empty").arg(tag, name));
            continue;
        }
        if (!fitTo(*v, member->type)) {
            log().error(QStringLiteral("ObjectSerializer.readObject: %1.%2: the stored value does not fit its type %3; left as default")
                            .arg(tag, name, QString::fromLatin1(member->type.name())));
            continue;
        }
        if (owner) adopt(owner, *v);
        writeMember(record, *member, *v);
    }
}

std::optional<QVariant> decodeTyped(const QCborValue& content, ReadContext& ctx, int depth) {
    const QCborArray parts = content.toArray();
    if (!content.isArray() || parts.size() != 2 || !parts.at(0).isString()) {
        log().error(QStringLiteral("ObjectSerializer.readObject: a typed value is damaged"));
        return std::nullopt;
    }
    const QString tag = parts.at(0).toString();
    const QCborValue payload = parts.at(1);
    const TypeRegistry::Entry* entry = TypeRegistry::byTag(tag);
    if (!entry) {
        log().error(QStringLiteral("ObjectSerializer.readObject: unknown type tag \"%1\"; value skipped").arg(tag));
        return std::nullopt;
    }
    switch (entry->kind) {
        case TypeRegistry::Kind::Bytes:
            if (!payload.isByteArray()) break;
            return QVariant(payload.toByteArray().isNull() ? QByteArray("") : payload.toByteArray());
        case TypeRegistry::Kind::Gadget: {
            if (!payload.isMap()) break;
            QVariant record = entry->create();
            fillMembers(json::Record::edit(record), payload.toMap(), tag, ctx, depth);
            return record;
        }
        case TypeRegistry::Kind::Object: {
            if (!payload.isMap()) break;
            QVariant record = entry->create();
            QObject* obj = record.value<QObject*>();
            if (!obj) break;
            ctx.created.push_back(obj);
            fillMembers(json::Record(obj), payload.toMap(), tag, ctx, depth);
            return record;
        }
    }
    log().error(QStringLiteral("ObjectSerializer.readObject: the \"%1\" value is damaged").arg(tag));
    return std::nullopt;
}

std::optional<QVariant> decode(const QCborValue& value, ReadContext& ctx, int depth) {
    if (depth > kMaxDepth) {
        log().error(QStringLiteral("ObjectSerializer.readObject: nested deeper than %1 levels").arg(kMaxDepth));
        return std::nullopt;
    }
    switch (value.type()) {
        case QCborValue::Null:
        case QCborValue::Undefined: return QVariant();
        case QCborValue::False: return QVariant(false);
        case QCborValue::True: return QVariant(true);
        case QCborValue::Integer: return QVariant(value.toInteger());
        case QCborValue::Double: return QVariant(value.toDouble());
        // CBOR hands an empty text or byte string back as a null one; stored, it was "", not none.
        case QCborValue::String: {
            const QString text = value.toString();
            return QVariant(text.isNull() ? QStringLiteral("") : text);
        }
        case QCborValue::ByteArray: {
            const QByteArray bytes = value.toByteArray();
            return QVariant(bytes.isNull() ? QByteArray("") : bytes);
        }
        case QCborValue::DateTime: return QVariant(value.toDateTime());
        case QCborValue::Url: return QVariant(value.toUrl());
        case QCborValue::Uuid: return QVariant(value.toUuid());
        case QCborValue::Array: {
            QVariantList list;
            const QCborArray array = value.toArray();
            for (const QCborValue& item : array)
                if (std::optional<QVariant> v = decode(item, ctx, depth + 1)) list.append(*v);
            return list;
        }
        case QCborValue::Map: {
            QVariantMap map;
            const QCborMap stored = value.toMap();
            for (auto it = stored.begin(); it != stored.end(); ++it) {
                if (!it.key().isString()) {
                    log().error(QStringLiteral("ObjectSerializer.readObject: a map key is not text; entry skipped"));
                    continue;
                }
                if (std::optional<QVariant> v = decode(it.value(), ctx, depth + 1)) map.insert(it.key().toString(), *v);
            }
            return map;
        }
        case QCborValue::Tag:
            if (value.tag() == kObjectTag) return decodeTyped(value.taggedValue(), ctx, depth);
            log().error(QStringLiteral("ObjectSerializer.readObject: unknown CBOR tag %1; value skipped").arg(quint64(value.tag())));
            return std::nullopt;
        default:
            log().error(QStringLiteral("ObjectSerializer.readObject: a value of CBOR type %1 is not stored by the client").arg(int(value.type())));
            return std::nullopt;
    }
}

void collectReturned(const QVariant& v, QSet<QObject*>& kept) {
    if (isQObjectPointer(v.metaType())) {
        if (QObject* obj = v.value<QObject*>()) kept.insert(obj);
    } else if (v.metaType() == QMetaType::fromType<QVariantList>()) {
        for (const QVariant& item : v.toList()) collectReturned(item, kept);
    } else if (v.metaType() == QMetaType::fromType<QVariantMap>()) {
        const QVariantMap map = v.toMap();
        for (const QVariant& item : map) collectReturned(item, kept);
    }
}

} // namespace

QCborValue ObjectSerializer::toCbor(const QVariant& value) { return encode(value, 0); }

QVariant ObjectSerializer::fromCbor(const QCborValue& value) {
    ReadContext ctx;
    std::optional<QVariant> result = decode(value, ctx, 0);
    QSet<QObject*> kept;
    if (result) collectReturned(*result, kept);
    // Children go with their parents; only orphans that nobody took are deleted here, and all of
    // them are picked out before the first goes.
    std::vector<QObject*> orphans;
    for (QObject* obj : ctx.created)
        if (!obj->parent() && !kept.contains(obj)) orphans.push_back(obj);
    for (QObject* obj : orphans) delete obj;
    return result.value_or(QVariant());
}

void ObjectSerializer::dispose(const QVariant& value) {
    QSet<QObject*> held;
    collectReturned(value, held);
    // Records parented to another go with it; the others are picked out before the first goes.
    std::vector<QObject*> orphans;
    for (QObject* obj : held)
        if (!obj->parent()) orphans.push_back(obj);
    for (QObject* obj : orphans) delete obj;
}

QByteArray ObjectSerializer::writeObject(const QVariant& value) { return toCbor(value).toCbor(); }

QVariant ObjectSerializer::readObject(const QByteArray& bytes) {
    QCborStreamReader reader(bytes);
    const QCborValue value = QCborValue::fromCbor(reader);
    if (reader.lastError() != QCborError::NoError) {
        log().error(QStringLiteral("ObjectSerializer.readObject: damaged bytes at offset %1: %2")
                        .arg(reader.currentOffset())
                        .arg(reader.lastError().toString()));
        return {};
    }
    if (reader.currentOffset() != bytes.size()) {
        log().error(QStringLiteral("ObjectSerializer.readObject: %1 stray bytes after the value").arg(bytes.size() - reader.currentOffset()));
        return {};
    }
    return fromCbor(value);
}

QVariant ObjectSerializer::copy(const QVariant& value) { return fromCbor(toCbor(value)); }

} // namespace platform
