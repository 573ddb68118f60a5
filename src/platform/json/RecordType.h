#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>
#include <QMetaType>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <type_traits>

namespace platform::json {

class ListType;

// How reflective code treats a value of some metatype.
enum class ValueKind {
    Invalid,  // no type
    Bool,
    Int,   // int (and the other signed types of at most 32 bits)
    UInt,  // uint (and the other unsigned types of at most 32 bits)
    Int64,
    UInt64,
    Real,         // double, float
    Text,         // QString
    Enum,         // a registered enumeration, read and written as its int value
    Date,         // QDateTime
    Gadget,       // a Q_GADGET record held by value
    Object,       // a pointer to a QObject record
    List,         // a QList<T> registered with registerListType<T>() (QStringList and friends built in)
    VariantList,  // untyped list (QVariantList), elements as parsed
    VariantMap,   // untyped object (QVariantMap)
    Variant,      // QVariant: anything, as parsed
    JsonValue,    // QJsonValue, QJsonObject, QJsonArray: kept as parsed
    JsonObject,
    JsonArray,
    Other  // anything else; converted through QVariant where Qt can
};

// The reflection table of one record type: a Q_GADGET struct or a QObject subclass.
//
// Record declaration conventions (shared by every record of the client):
//  - Each member the server knows is a Q_PROPERTY named exactly as the server names it: for a
//    gadget `Q_PROPERTY(QString Name MEMBER Name)`, for an observable QObject record
//    `Q_PROPERTY(QString Name READ Name WRITE setName NOTIFY NameChanged)`. Members are listed
//    base class first, in declaration order; QObject's own objectName is never a member.
//  - `Q_CLASSINFO("Transient", "A,B")`: members A and B are never read from JSON, written as JSON
//    or stored. Entries of every class in the hierarchy add up.
//  - `Q_CLASSINFO("Marshall", "StoreNumber=Number")`: member StoreNumber is read from the key
//    "Number" (written under its own name).
//  - `Q_CLASSINFO("MarshallMethods", "setDate=StartTime")` with
//    `Q_INVOKABLE void setDate(const QJsonValue&)`: called with the key's parsed value after the
//    members are filled, only when the key is present (null included). The parameter may also be
//    a QVariant or a QString.
//  - An own JSON form: `Q_INVOKABLE QJsonValue toJSON() const` (a QVariant result works too).
//  - The type hint "__type" is a property literally named `__type`; moc accepts the name, e.g.
//    `QString __type; Q_PROPERTY(QString __type MEMBER __type)`, and a QObject record may back it
//    with accessors of any name: `Q_PROPERTY(QString __type READ typeHint WRITE setTypeHint ...)`.
//  - A gadget held by value in another record or in a QList needs equality, since moc compares
//    before a MEMBER write: `friend bool operator==(const X&, const X&) = default;`.
//  - Nested records: a gadget by value, or a pointer to a QObject record, which the reader makes
//    with the owning record as its parent. A QObject record type that is only ever nested by
//    pointer is made through its factory (registerType<T>() or registerListType<T*>()), or
//    through a Q_INVOKABLE constructor taking a QObject* parent.
//  - Typed lists: QList<Gadget>, QList<Obj*>, QStringList, QList<int>/<uint>/<qint64>/<double>/<bool>,
//    each record list type registered once with registerListType<T>(). Untyped lists: QVariantList.
class RecordType {
public:
    struct Member {
        QMetaProperty property;
        QString name;  // the property's name: its JSON key when written
        QString key;   // the JSON key it is read from: its name, or its Marshall key
        QMetaType type;
        bool transient = false;
        bool readable = false;
        bool writable = false;
        bool isTypeHint = false;  // the member "__type"
        QByteArray latin1Key;     // key, for lookups without a conversion (empty when not Latin-1)
        // The declaring class's static metacall and the member's index there, for writes that
        // skip the QVariant round trip.
        QMetaObject::Data::StaticMetacallFunction staticMetacall = nullptr;
        int relativeIndex = -1;

        ValueKind kind() const;
        // Gadget and Object kinds: the nested record's type (null when it cannot be known).
        const RecordType* record() const;
        // List kind: the list type.
        const ListType* list() const;

    private:
        friend class RecordType;
        mutable ValueKind _kind = ValueKind::Invalid;
        mutable const RecordType* _record = nullptr;
        mutable const ListType* _list = nullptr;
    };

    struct MarshallMethod {
        QMetaMethod method;
        QString key;
        QMetaType parameterType;  // QJsonValue, QVariant or QString
    };

    // The table of a gadget's or QObject's meta-object, built on first use and kept.
    static const RecordType* forMetaObject(const QMetaObject* metaObject);
    // For a gadget type or a pointer-to-QObject-record type; null for anything else.
    static const RecordType* forMetaType(QMetaType type);
    template <typename T>
    static const RecordType& of();
    // Makes a QObject record type creatable by the reader and the stored-object serializer
    // (gadgets need no registration). Registering again is harmless.
    template <typename T>
    static const RecordType& registerType();

    static ValueKind classify(QMetaType type);

    const QMetaObject* metaObject() const { return _metaObject; }
    bool isGadget() const { return _gadget; }
    // Gadgets: the gadget's own metatype.
    QMetaType gadgetType() const { return _gadgetType; }
    QString className() const { return QString::fromLatin1(_metaObject->className()); }

    // Every member, readable or writable, inherited ones first.
    const QList<Member>& members() const { return _members; }
    const Member* member(QStringView name) const;
    bool isTransient(QStringView name) const { return _transient.contains(name.toString()); }
    // The key a member is read from (its Marshall key or its own name); null for no such member.
    QString marshallKey(QStringView member) const;
    const QList<MarshallMethod>& marshallMethods() const { return _marshallMethods; }
    // The "__type" member, or null.
    const Member* typeHint() const { return _typeHint < 0 ? nullptr : &_members[_typeHint]; }
    bool hasToJson() const { return _toJson.isValid(); }
    QMetaMethod toJsonMethod() const { return _toJson; }

    // A new record with its defaults: a gadget by value, or a new QObject record (held in the
    // QVariant as QObject*, parented to parent). An invalid QVariant when no object can be made.
    QVariant create(QObject* parent = nullptr) const;
    // QObject records only: a new instance parented to parent, or null when none can be made.
    QObject* createObject(QObject* parent) const;

private:
    explicit RecordType(const QMetaObject* metaObject);
    static RecordType& table(const QMetaObject* metaObject);
    void setFactory(QObject* (*factory)(QObject*)) { _factory = factory; }

    const QMetaObject* _metaObject;
    bool _gadget = false;
    QMetaType _gadgetType;
    QList<Member> _members;
    QHash<QString, qsizetype> _byName;
    QSet<QString> _transient;
    QList<MarshallMethod> _marshallMethods;
    qsizetype _typeHint = -1;
    QMetaMethod _toJson;
    QObject* (*_factory)(QObject*) = nullptr;
};

template <typename T>
const RecordType& RecordType::of() {
    if constexpr (std::is_base_of_v<QObject, T>)
        return registerType<T>();
    else
        return *forMetaObject(&T::staticMetaObject);
}

template <typename T>
const RecordType& RecordType::registerType() {
    RecordType& t = table(&T::staticMetaObject);
    if constexpr (std::is_base_of_v<QObject, T>) {
        t.setFactory([](QObject* parent) -> QObject* {
            T* o;
            if constexpr (std::is_constructible_v<T, QObject*>) {
                o = new T(parent);
            } else {
                o = new T();
                o->setParent(parent);
            }
            return o;
        });
    }
    return t;
}

template <typename T>
void registerType() {
    RecordType::registerType<T>();
}

}  // namespace platform::json
