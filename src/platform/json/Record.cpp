/*
 * Gives reading, writing and method calls one form for gadgets and QObjects alike. view and edit
 * wrap what a QVariant holds; the other methods take the QObject path when an object is set and
 * the gadget path otherwise, driven by the members and methods RecordType collected. A gadget
 * Record made from a variant points into its storage, so the variant must outlive it.
 */
#include "platform/json/Record.h"

#include <QJsonValue>

namespace platform::json {

Record Record::view(const QVariant& value) {
    const QMetaType t = value.metaType();
    switch (RecordType::classify(t)) {
        case ValueKind::Gadget:
            // constData does not detach, so this storage may be shared with copies of the variant;
            // writes belong on a Record from edit.
            return Record(const_cast<void*>(value.constData()), *RecordType::forMetaType(t));
        case ValueKind::Object:
            // moc puts QObject first in every record class, so the pointer is the QObject's.
            return Record(*static_cast<QObject* const*>(value.constData()));
        default:
            return Record();
    }
}

Record Record::edit(QVariant& value) {
    const QMetaType t = value.metaType();
    switch (RecordType::classify(t)) {
        case ValueKind::Gadget:
            return Record(value.data(), *RecordType::forMetaType(t));
        case ValueKind::Object:
            // The variant holds just the pointer, so writes reach the object itself and are seen
            // by its other users.
            return Record(*static_cast<QObject* const*>(value.constData()));
        default:
            return Record();
    }
}

QVariant Record::read(const RecordType::Member& member) const {
    if (_object) return member.property.read(_object);
    if (_data) return member.property.readOnGadget(_data);
    return QVariant();
}

bool Record::write(const RecordType::Member& member, const QVariant& value) const {
    if (_object) return member.property.write(_object, value);
    if (_data) return member.property.writeOnGadget(_data, value);
    return false;
}

void Record::writeRaw(const RecordType::Member& member, void* value) const {
    if (isNull() || !member.writable) return;
    // Without a metacall function the value is wrapped in a QVariant and takes the ordinary
    // property write.
    if (!member.staticMetacall) {
        write(member, QVariant(member.type, value));
        return;
    }
    // The same call QMetaProperty::write ends in, once its QVariant matches the member's type.
    QVariant unused;
    int status = -1;
    int flags = 0;
    void* argv[] = {value, &unused, &status, &flags};
    // Generated gadget code takes its target as a QObject pointer and casts it back, hence the
    // cast. No conversion happens on this path, so a value of another type would be misread.
    QObject* target = _object ? _object : reinterpret_cast<QObject*>(_data);
    member.staticMetacall(target, QMetaObject::WriteProperty, member.relativeIndex, argv);
}

void Record::writeText(const RecordType::Member& member, QString text) const {
    // For a null member and the text "", the setter runs twice: first with " ", which differs from
    // null, then with "", which differs from " ". A null text or a member that already has text
    // needs one write.
    if (text.isEmpty() && !text.isNull() && read(member).toString().isNull()) {
        // Step through another text, so "" is told apart from no text by the writer and by
        // isNullOrEmptyGuid.
        QString step = QStringLiteral(" ");
        writeRaw(member, &step);
    }
    writeRaw(member, &text);
}

void Record::invoke(const RecordType::MarshallMethod& method, const QJsonValue& value) const {
    // The call is direct, so it ends before the locals that arg points to go out of scope.
    auto call = [&](QGenericArgument arg) {
        if (_object)
            method.method.invoke(_object, Qt::DirectConnection, arg);
        else if (_data)
            method.method.invokeOnGadget(_data, arg);
    };
    if (method.parameterType == QMetaType::fromType<QJsonValue>()) {
        call(Q_ARG(QJsonValue, value));
    } else if (method.parameterType == QMetaType::fromType<QVariant>()) {
        const QVariant v = value.toVariant();
        call(Q_ARG(QVariant, v));
    } else {
        // A value that is not a string arrives as a null QString: the number 5 gives null, not
        // "5".
        const QString s = value.isString() ? value.toString() : QString();
        call(Q_ARG(QString, s));
    }
}

QVariant Record::toJson() const {
    if (!_type || !_type->hasToJson() || isNull()) return QVariant();
    const QMetaMethod m = _type->toJsonMethod();
    if (m.returnMetaType() == QMetaType::fromType<QJsonValue>()) {
        QJsonValue r;
        if (_object)
            m.invoke(_object, Qt::DirectConnection, Q_RETURN_ARG(QJsonValue, r));
        else
            m.invokeOnGadget(_data, Q_RETURN_ARG(QJsonValue, r));
        return QVariant::fromValue(r);
    }
    // A QVariant result is passed on as it is, without a second wrapping.
    QVariant r;
    if (_object)
        m.invoke(_object, Qt::DirectConnection, Q_RETURN_ARG(QVariant, r));
    else
        m.invokeOnGadget(_data, Q_RETURN_ARG(QVariant, r));
    return r;
}

}  // namespace platform::json
