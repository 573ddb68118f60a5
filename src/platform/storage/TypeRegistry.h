#pragma once

#include "platform/json/RecordType.h"

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <type_traits>

namespace platform {

// The type tags under which stored records are written. Reading creates only types found here,
// so a stored tag can never make the reader construct anything it was not told about.
class TypeRegistry {
public:
    enum class Kind { Gadget, Object, Bytes };

    struct Entry {
        QString tag;
        Kind kind;
        QMetaType type;                  // the gadget, T* for a QObject record, or QByteArray
        const QMetaObject* metaObject;   // null for Bytes
        std::function<QVariant()> create;  // a new, default-constructed record
    };

    // T is a Q_GADGET record, a QObject record (made as the JSON reader makes it) or QByteArray. Registering
    // a tag again replaces its entry; a type has one tag, the last one given.
    template <typename T>
    static void registerType(const QString& tag) {
        if constexpr (std::is_same_v<T, QByteArray>) {
            add({tag, Kind::Bytes, QMetaType::fromType<QByteArray>(), nullptr, [] { return QVariant(QByteArray()); }});
        } else if constexpr (std::is_base_of_v<QObject, T>) {
            json::RecordType::registerType<T>();
            add({tag, Kind::Object, QMetaType::fromType<T*>(), &T::staticMetaObject, [] {
                     return QVariant::fromValue(static_cast<T*>(json::RecordType::of<T>().createObject(nullptr)));
                 }});
        } else {
            static_assert(requires { T::staticMetaObject; }, "a stored record is a Q_GADGET or a QObject");
            add({tag, Kind::Gadget, QMetaType::fromType<T>(), &T::staticMetaObject, [] { return QVariant::fromValue(T{}); }});
        }
    }

    static const Entry* byTag(const QString& tag);
    // The entry of a gadget or byte-array value's type.
    static const Entry* byType(QMetaType type);
    // The entry of a QObject record's class (exact class, as the record was registered).
    static const Entry* byMetaObject(const QMetaObject* metaObject);

    static void unregister(const QString& tag);

private:
    static void add(Entry entry);
};

} // namespace platform
