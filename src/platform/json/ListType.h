#pragma once

#include "platform/json/RecordType.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QVariant>
#include <type_traits>

namespace platform::json {

// What the reflective code knows about one QList<T> type: its element type and how to walk and
// grow it without knowing T at compile time. Qt's metatypes do not tell a QList<Gadget>'s element
// type without converters registered per type, so record list types are registered here once
// (registerListType<T>() below); QStringList and the lists of int, uint, qint64, double and bool
// are known from the start.
class ListType {
public:
    // The list type, or null when T was never registered.
    static const ListType* find(QMetaType listType);
    template <typename T>
    static const ListType& registerType();

    QMetaType listMetaType() const { return _listType; }
    QMetaType elementMetaType() const { return _elementType; }
    // True for QList<Obj*> where Obj is a QObject record.
    bool elementsAreObjects() const { return _objects; }
    // The record type of the elements (a gadget or a QObject record), or null for simple elements.
    const RecordType* elementRecord() const;

    // All of these take the address of a list of exactly this type.
    qsizetype size(const void* list) const { return _size(list); }
    // The address of element i (for QList<Obj*>: of the pointer slot).
    const void* at(const void* list, qsizetype i) const { return _at(list, i); }
    // Appends a default-constructed element (a null pointer for object lists) and returns its
    // address; valid until the list is changed again.
    void* append(void* list) const { return _append(list); }
    void reserve(void* list, qsizetype n) const { _reserve(list, n); }
    // For QList<Obj*>: element i as a QObject, and a slot set to an object (which must be of the
    // element type or derived from it).
    QObject* objectAt(const void* list, qsizetype i) const { return _objectAt(list, i); }
    void setObject(void* slot, QObject* object) const { _setObject(slot, object); }
    // Element i in a QVariant of the element type.
    QVariant valueAt(const void* list, qsizetype i) const { return QVariant(_elementType, _at(list, i)); }
    // An empty list of this type in a QVariant.
    QVariant create() const { return QVariant(_listType); }

private:
    template <typename T>
    static ListType make();
    static const ListType& add(ListType type);
    ListType() = default;

    QMetaType _listType;
    QMetaType _elementType;
    bool _objects = false;
    mutable const RecordType* _elementRecord = nullptr;
    qsizetype (*_size)(const void*) = nullptr;
    const void* (*_at)(const void*, qsizetype) = nullptr;
    void* (*_append)(void*) = nullptr;
    void (*_reserve)(void*, qsizetype) = nullptr;
    QObject* (*_objectAt)(const void*, qsizetype) = nullptr;
    void (*_setObject)(void*, QObject*) = nullptr;
};

template <typename T>
ListType ListType::make() {
    using L = QList<T>;
    ListType t;
    t._listType = QMetaType::fromType<L>();
    t._elementType = QMetaType::fromType<T>();
    t._size = [](const void* l) { return static_cast<const L*>(l)->size(); };
    t._at = [](const void* l, qsizetype i) -> const void* { return &static_cast<const L*>(l)->at(i); };
    t._append = [](void* l) -> void* {
        auto* list = static_cast<L*>(l);
        list->emplaceBack();
        return &list->last();
    };
    t._reserve = [](void* l, qsizetype n) { static_cast<L*>(l)->reserve(n); };
    if constexpr (std::is_pointer_v<T>) {
        using Obj = std::remove_pointer_t<T>;
        static_assert(std::is_base_of_v<QObject, Obj>, "a list of pointers must hold QObject records");
        t._objects = true;
        t._objectAt = [](const void* l, qsizetype i) -> QObject* { return static_cast<const L*>(l)->at(i); };
        t._setObject = [](void* slot, QObject* o) { *static_cast<T*>(slot) = static_cast<Obj*>(o); };
    } else {
        t._objectAt = [](const void*, qsizetype) -> QObject* { return nullptr; };
        t._setObject = [](void*, QObject*) {};
    }
    return t;
}

template <typename T>
const ListType& ListType::registerType() {
    if constexpr (std::is_pointer_v<T>) RecordType::registerType<std::remove_pointer_t<T>>();
    return add(make<T>());
}

// Makes QList<T> known to the reader, the writer and the stored-object serializer. T is a gadget
// record, a pointer to a QObject record (which registers the record's factory as well), or a
// simple value type. Registering the same type again is harmless.
template <typename T>
void registerListType() {
    ListType::registerType<T>();
}

}  // namespace platform::json
