/*
 * Turns Qt meta-objects into tables that tell the JSON code which members a record has, which keys
 * they are read from and which methods to call. A table is built by the constructor on the first
 * lookup of its meta-object and then stays in the registry. Nested record and list types are
 * resolved later, when a member is first asked for them. classify sorts metatypes into the kinds
 * that callers switch on, and createObject and create make new instances.
 */
#include "platform/json/RecordType.h"

#include "platform/json/ListType.h"
#include "platform/logging/Log.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <memory>
#include <unordered_map>

namespace platform::json {

namespace {
const logging::Logger& log() {
    return logging::Log::getLogger(QStringLiteral("platform.json"));
}

// Keyed by meta-object address. Tables sit on the heap and are not removed, so pointers to them
// can be cached, as Member and ListType do.
std::unordered_map<const QMetaObject*, std::unique_ptr<RecordType>>& registry() {
    static std::unordered_map<const QMetaObject*, std::unique_ptr<RecordType>> r;
    return r;
}

// Splits a class info value at commas and drops blank parts: "A, ,B" gives A and B.
QStringList entries(const char* value) {
    QStringList out;
    for (const QString& part : QString::fromUtf8(value).split(QLatin1Char(','))) {
        const QString t = part.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}
}  // namespace

// Known ids are tested first, then the type flags, and the list registry last. QStringList has no
// case in the switch, so it is found through the registry and becomes List, while QVariantList is
// caught by its id. Long counts as Int64 even where it has 32 bits.
ValueKind RecordType::classify(QMetaType type) {
    if (!type.isValid()) return ValueKind::Invalid;
    switch (type.id()) {
        case QMetaType::Bool:
            return ValueKind::Bool;
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::SChar:
            return ValueKind::Int;
        case QMetaType::UInt:
        case QMetaType::UShort:
        case QMetaType::UChar:
            return ValueKind::UInt;
        case QMetaType::LongLong:
        case QMetaType::Long:
            return ValueKind::Int64;
        case QMetaType::ULongLong:
        case QMetaType::ULong:
            return ValueKind::UInt64;
        case QMetaType::Double:
        case QMetaType::Float:
            return ValueKind::Real;
        case QMetaType::QString:
            return ValueKind::Text;
        case QMetaType::QDateTime:
            return ValueKind::Date;
        case QMetaType::QVariantList:
            return ValueKind::VariantList;
        case QMetaType::QVariantMap:
            return ValueKind::VariantMap;
        case QMetaType::QVariant:
            return ValueKind::Variant;
        case QMetaType::QJsonValue:
            return ValueKind::JsonValue;
        case QMetaType::QJsonObject:
            return ValueKind::JsonObject;
        case QMetaType::QJsonArray:
            return ValueKind::JsonArray;
        default:
            break;
    }
    const auto flags = type.flags();
    if (flags & QMetaType::IsEnumeration) return ValueKind::Enum;
    if (flags & QMetaType::PointerToQObject) return ValueKind::Object;
    // A gadget without a meta-object has no members to reflect, so it falls through to the list
    // test and then to Other.
    if ((flags & QMetaType::IsGadget) && type.metaObject()) return ValueKind::Gadget;
    if (ListType::find(type)) return ValueKind::List;
    return ValueKind::Other;
}

ValueKind RecordType::Member::kind() const {
    // An unregistered list type may be registered later; look again until it is known.
    if (_kind == ValueKind::Invalid || _kind == ValueKind::Other) _kind = classify(type);
    return _kind;
}

// Looking the table up here rather than in the constructor lets a record refer to itself without
// endless recursion. A null result is not cached as final, so the next call tries again.
const RecordType* RecordType::Member::record() const {
    if (!_record) _record = forMetaType(type);
    return _record;
}

const ListType* RecordType::Member::list() const {
    if (!_list) _list = ListType::find(type);
    return _list;
}

// Returns a mutable table so that registerType can set the factory, even on one that a lookup
// built earlier.
RecordType& RecordType::table(const QMetaObject* metaObject) {
    auto& r = registry();
    auto it = r.find(metaObject);
    if (it == r.end()) {
        // Insert first, so a record type that refers to itself finds its own table.
        it = r.emplace(metaObject, std::unique_ptr<RecordType>(new RecordType(metaObject))).first;
    }
    return *it->second;
}

const RecordType* RecordType::forMetaObject(const QMetaObject* metaObject) {
    if (!metaObject) return nullptr;
    return &table(metaObject);
}

const RecordType* RecordType::forMetaType(QMetaType type) {
    if (!type.isValid()) return nullptr;
    const auto flags = type.flags();
    // The meta-object can be null even when a flag is set, for instance for a pointer to a class
    // that was only declared, so both are checked.
    if ((flags & (QMetaType::IsGadget | QMetaType::PointerToQObject)) && type.metaObject())
        return forMetaObject(type.metaObject());
    return nullptr;
}

// The order of the passes matters: class infos are read first because the member loop needs the
// transient names and Marshall keys they supply.
RecordType::RecordType(const QMetaObject* metaObject) : _metaObject(metaObject) {
    _gadget = !metaObject->inherits(&QObject::staticMetaObject);
    if (_gadget) _gadgetType = metaObject->metaType();

    QHash<QString, QString> memberKeys;
    QList<QPair<QString, QString>> methodKeys;
    // The count includes base classes, whose entries come first. A derived Marshall entry
    // therefore replaces the base's key for the same member, while method entries accumulate, so
    // one method can serve several keys.
    for (int i = 0; i < metaObject->classInfoCount(); ++i) {
        const QMetaClassInfo info = metaObject->classInfo(i);
        const QByteArrayView name(info.name());
        if (name == "Transient") {
            for (const QString& m : entries(info.value())) _transient.insert(m);
        } else if (name == "Marshall" || name == "MarshallMethods") {
            for (const QString& e : entries(info.value())) {
                const qsizetype eq = e.indexOf(QLatin1Char('='));
                // The entry is already trimmed, so "=B" has eq 0 and "A=" has eq 1 with size 2;
                // both lack a side and are skipped with a log line. "A=B" passes as A and B.
                if (eq <= 0 || eq == e.size() - 1) {
                    log().error(QStringLiteral("%1: malformed %2 entry \"%3\"")
                                    .arg(className(), QString::fromLatin1(info.name()), e));
                    continue;
                }
                const QString left = e.left(eq).trimmed(), right = e.mid(eq + 1).trimmed();
                if (name == "Marshall")
                    memberKeys.insert(left, right);
                else
                    methodKeys.append({left, right});
            }
        }
    }

    // Property indexes run from the base class down, so starting at QObject's count leaves out its
    // own properties. Gadgets have none to skip.
    const int first = _gadget ? 0 : QObject::staticMetaObject.propertyCount();
    for (int i = first; i < metaObject->propertyCount(); ++i) {
        const QMetaProperty p = metaObject->property(i);
        Member m;
        m.property = p;
        m.name = QString::fromLatin1(p.name());
        m.key = memberKeys.value(m.name, m.name);
        m.type = p.metaType();
        m.transient = _transient.contains(m.name);
        m.readable = p.isReadable();
        m.writable = p.isWritable();
        m.isTypeHint = m.name == QLatin1String("__type");
        bool latin1 = true;
        // The limit is 0x80, so the byte key is set for ASCII keys alone, whose bytes are the same
        // in UTF-8. A key containing é (0xE9) leaves it empty and needs the QString key.
        for (QChar c : m.key) latin1 = latin1 && c.unicode() < 0x80;
        if (latin1) m.latin1Key = m.key.toLatin1();
        // The function and the index belong together: both refer to the class that declares the
        // property. The first property of a derived class has relative index 0 however many its
        // bases have.
        m.staticMetacall = p.enclosingMetaObject()->d.static_metacall;
        m.relativeIndex = p.relativePropertyIndex();
        // A redeclared property keeps its base position: with base members A and B and a derived
        // A, the list stays A, B and slot 0 now describes the derived A. Positions are stored
        // instead of pointers because append can move the members.
        if (const auto it = _byName.constFind(m.name); it != _byName.cend()) {
            _members[*it] = m;  // a derived class redeclared the property
        } else {
            _byName.insert(m.name, _members.size());
            _members.append(m);
        }
    }
    if (const auto it = _byName.constFind(QStringLiteral("__type")); it != _byName.cend()) _typeHint = *it;

    for (const auto& [methodName, key] : methodKeys) {
        MarshallMethod mm;
        // Searching backwards finds the most derived declaration first. The match is by name and
        // parameter count; the parameter type is checked afterwards.
        for (int i = metaObject->methodCount() - 1; i >= 0 && !mm.method.isValid(); --i) {
            const QMetaMethod method = metaObject->method(i);
            if (method.parameterCount() == 1 && method.name() == methodName.toLatin1()) mm.method = method;
        }
        // A method that was not found yields an invalid type, which matches none of the three
        // below, so it takes the same error path as a wrong parameter type.
        const QMetaType param = mm.method.isValid() ? mm.method.parameterMetaType(0) : QMetaType();
        if (param != QMetaType::fromType<QJsonValue>() && param != QMetaType::fromType<QVariant>() &&
            param != QMetaType::fromType<QString>()) {
            log().error(QStringLiteral("%1: no invokable %2(const QJsonValue&) for the key \"%3\"")
                            .arg(className(), methodName, key));
            continue;
        }
        mm.key = key;
        mm.parameterType = param;
        _marshallMethods.append(mm);
    }

    // Here the return type is part of the match, so a derived toJSON with another return type is
    // passed over and a suitable one in a base class is used.
    for (int i = metaObject->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod method = metaObject->method(i);
        if (method.parameterCount() == 0 && method.name() == "toJSON" &&
            (method.returnMetaType() == QMetaType::fromType<QJsonValue>() ||
             method.returnMetaType() == QMetaType::fromType<QVariant>())) {
            _toJson = method;
            break;
        }
    }
}

// The returned pointer stays valid, since the member list does not change after construction.
const RecordType::Member* RecordType::member(QStringView name) const {
    const auto it = _byName.constFind(name.toString());
    return it == _byName.cend() ? nullptr : &_members[*it];
}

QString RecordType::marshallKey(QStringView name) const {
    const Member* m = member(name);
    return m ? m->key : QString();
}

// Tries the registered factory, then an invokable constructor taking the parent, then one without
// arguments, where the parent is set afterwards. With a null parent the caller owns the result.
QObject* RecordType::createObject(QObject* parent) const {
    if (_gadget) return nullptr;
    if (_factory) return _factory(parent);
    if (QObject* o = _metaObject->newInstance(Q_ARG(QObject*, parent))) return o;
    if (QObject* o = _metaObject->newInstance()) {
        o->setParent(parent);
        return o;
    }
    log().error(QStringLiteral("%1: cannot make an instance; register the type or give it a "
                               "Q_INVOKABLE constructor")
                    .arg(className()));
    return nullptr;
}

// An object is stored as a plain QObject pointer, not as its own class. Record::view still finds
// the derived members, because it takes the type from the object's meta-object.
QVariant RecordType::create(QObject* parent) const {
    if (_gadget) return QVariant(_gadgetType);
    QObject* o = createObject(parent);
    return o ? QVariant::fromValue(o) : QVariant();
}

}  // namespace platform::json
