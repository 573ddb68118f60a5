#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariant>
#include <type_traits>

namespace platform::json {
class Record;
}

// The typed JSON writer: the body of presence-profile saves and the change tracker's snapshots.
// The text has no white space. A record (a gadget, or a QObject record given by pointer) is
// written with its "__type" member first (even when null), then every readable member that is
// not Transient, inherited ones included; a Transient member is skipped without being read. A
// value with an own JSON form (toJSON) is written as what that returns, a record's declared
// "__type" still first (null or empty as the record holds it). Plain maps put a set,
// non-empty "__type" first and leave out an empty one. Typed lists are written as arrays of their
// elements, like untyped lists, so the change tracker sees edits inside them.
// A record member "__otherMembers" (a map) is not written itself: its entries are written
// beside the declared members, so a record can send back members it read but does not declare. Numbers take their
// shortest round-tripping form; NaN and the infinities are written as null, as is a null text.
class JsonEncoder {
public:
    explicit JsonEncoder(const QVariant& value);
    template <typename T>
    requires(!std::is_same_v<std::decay_t<T>, QVariant>) explicit JsonEncoder(const T& value)
        : JsonEncoder(QVariant::fromValue(value)) {}

    QString getString() const { return _text; }

    // A text in double quotes with the writer's escapes.
    static QString quote(const QString& text);

private:
    void writeValue(const QVariant& value, bool ownForm = true);
    void writeJson(const QJsonValue& value);
    void writeRecord(const platform::json::Record& record);
    void writeOwnForm(const platform::json::Record& record);
    void writeString(const QString& text);
    void writeNumber(double value);
    template <typename Map>
    void writeMap(const Map& map);

    QString _text;
    QList<const QObject*> _open;  // QObject records being written, to refuse a cycle
};
