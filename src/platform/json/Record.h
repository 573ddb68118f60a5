#pragma once

#include "platform/json/RecordType.h"

#include <QJsonValue>
#include <QObject>
#include <QVariant>

namespace platform::json {

// One record instance seen through its reflection table: a gadget's storage or a QObject.
// It does not own what it refers to.
class Record {
public:
    Record() = default;
    Record(void* gadget, const RecordType& type) : _data(gadget), _type(&type) {}
    explicit Record(QObject* object)
        : _object(object), _type(object ? RecordType::forMetaObject(object->metaObject()) : nullptr) {}
    template <typename T>
    requires(std::is_class_v<T> && !std::is_base_of_v<QObject, T>) static Record of(T& gadget) {
        return Record(&gadget, RecordType::of<T>());
    }
    // A record held in a QVariant (a gadget value, or a pointer to a QObject record); a null
    // Record for anything else. edit() detaches the variant, so writes change only it.
    static Record view(const QVariant& value);
    static Record edit(QVariant& value);

    bool isNull() const { return !_type || (!_data && !_object); }
    const RecordType* type() const { return _type; }
    QObject* object() const { return _object; }
    void* gadget() const { return _data; }

    QVariant read(const RecordType::Member& member) const;
    // The value must hold the member's type (or convert to it, as QMetaProperty::write does).
    bool write(const RecordType::Member& member, const QVariant& value) const;
    // Writes the value at address value, which must be of exactly the member's type, without
    // wrapping it in a QVariant first.
    void writeRaw(const RecordType::Member& member, void* value) const;
    // Writes a text member so that an empty text replaces a null one (a property write compares
    // with QString's ==, where the two are equal, and would keep the null).
    void writeText(const RecordType::Member& member, QString text) const;
    // Calls a Marshall method with the key's value.
    void invoke(const RecordType::MarshallMethod& method, const QJsonValue& value) const;
    // The value of the record's own JSON form (toJSON): a QVariant holding the QJsonValue (or the
    // QVariant) it returned; an invalid QVariant when the record has none.
    QVariant toJson() const;

private:
    void* _data = nullptr;
    QObject* _object = nullptr;
    const RecordType* _type = nullptr;
};

}  // namespace platform::json
