/*
 * Turns a value into compact JSON text, appended piece by piece to one buffer while the
 * constructor runs. writeValue classifies the type and picks the writer for it; records, maps and
 * lists call writeValue again for their members or elements, so nesting is followed by recursion.
 * Values that already are Qt JSON go to writeJson, which recurses only into itself. The list of
 * open QObject records is shared by the whole recursion and turns a cycle met in writeRecord into
 * an exception.
 */
#include "util/json/JsonEncoder.h"

#include "platform/json/Convert.h"
#include "platform/json/ListType.h"
#include "platform/json/Record.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QVariantHash>
#include <QVariantMap>
#include <cmath>
#include <stdexcept>

using platform::json::ListType;
using platform::json::Record;
using platform::json::RecordType;
using platform::json::ValueKind;

namespace {
const QString typeKey = QStringLiteral("__type");
const QString otherMembersKey = QStringLiteral("__otherMembers");

// Escapes the quote, the backslash and the characters below 32; all others, non-ASCII ones
// included, are copied unchanged. A null text comes out as an empty pair of quotes, so callers
// that need null must go through writeString.
void appendEscaped(QString& out, const QString& text) {
    static const char hex[] = "0123456789abcdef";
    out.append(QLatin1Char('"'));
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
            case u'"':
                out.append(QLatin1String("\\\""));
                break;
            case u'\\':
                out.append(QLatin1String("\\\\"));
                break;
            case 8:
                out.append(QLatin1String("\\b"));
                break;
            case 12:
                out.append(QLatin1String("\\f"));
                break;
            case 10:
                out.append(QLatin1String("\\n"));
                break;
            case 13:
                out.append(QLatin1String("\\r"));
                break;
            case 9:
                out.append(QLatin1String("\\t"));
                break;
            default:
                if (u < 32) {
                    out.append(QLatin1String("\\u00"));
                    out.append(QLatin1Char(hex[u >> 4]));
                    out.append(QLatin1Char(hex[u & 15]));
                } else {
                    out.append(c);
                }
        }
    }
    out.append(QLatin1Char('"'));
}

// A map's "__type" counts as set when it holds something other than null or the empty text.
bool isSet(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return false;
    // isEmpty also holds for a null text, so both count as not set.
    if (v.metaType() == QMetaType::fromType<QString>()) return !v.toString().isEmpty();
    // writeJson passes its "__type" in this wrapping. A false or a 0 counts as set; only null,
    // undefined and the empty text do not.
    if (v.metaType() == QMetaType::fromType<QJsonValue>()) {
        const QJsonValue j = v.value<QJsonValue>();
        return !(j.isNull() || j.isUndefined() || (j.isString() && j.toString().isEmpty()));
    }
    return true;
}
}  // namespace

JsonEncoder::JsonEncoder(const QVariant& value) {
    writeValue(value);
}

QString JsonEncoder::quote(const QString& text) {
    QString out;
    appendEscaped(out, text);
    return out;
}

void JsonEncoder::writeString(const QString& text) {
    // Tests for null and not for empty: a null text becomes the word null, an empty one becomes
    // "".
    if (text.isNull())
        _text.append(QLatin1String("null"));
    else
        appendEscaped(_text, text);
}

void JsonEncoder::writeNumber(double value) {
    // JSON has no literal for NaN or the infinities.
    if (!std::isfinite(value))
        _text.append(QLatin1String("null"));
    else
        _text.append(platform::json::Convert::numberToString(value));
}

// With ownForm false a record is written member by member even if it has a toJson. writeOwnForm
// passes false for the result of toJson, so a toJson that returns its own record does not call
// itself without end. The flag covers this one value only; members and elements start again with
// true.
void JsonEncoder::writeValue(const QVariant& value, bool ownForm) {
    if (!value.isValid()) {
        _text.append(QLatin1String("null"));
        return;
    }
    const QMetaType type = value.metaType();
    switch (RecordType::classify(type)) {
        case ValueKind::Gadget:
        case ValueKind::Object: {
            const Record record = Record::view(value);
            if (record.isNull()) {
                _text.append(QLatin1String("null"));
            } else if (ownForm && record.type()->hasToJson()) {
                writeOwnForm(record);
            } else {
                writeRecord(record);
            }
            return;
        }
        case ValueKind::Text:
            writeString(value.toString());
            return;
        case ValueKind::Bool:
            _text.append(value.toBool() ? QLatin1String("true") : QLatin1String("false"));
            return;
        case ValueKind::Int:
        case ValueKind::Int64:
        case ValueKind::Enum:
            _text.append(QString::number(value.toLongLong()));
            return;
        // Unsigned values need their own branch: through toLongLong, 18446744073709551615 would be
        // written as -1.
        case ValueKind::UInt:
        case ValueKind::UInt64:
            _text.append(QString::number(value.toULongLong()));
            return;
        case ValueKind::Real:
            writeNumber(value.toDouble());
            return;
        case ValueKind::Date: {
            // Dates the server needs travel as text members; a date member is written in ISO form.
            const QDateTime d = value.toDateTime();
            // The Z in the pattern is fixed text, so the conversion to universal time must come
            // first: 14:30 at +02:00 is written as 12:30 with Z.
            if (d.isValid())
                appendEscaped(_text, d.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")));
            else
                _text.append(QLatin1String("null"));
            return;
        }
        case ValueKind::List: {
            const ListType* list = ListType::find(type);
            const void* data = value.constData();
            _text.append(QLatin1Char('['));
            for (qsizetype i = 0, n = list->size(data); i < n; ++i) {
                if (i) _text.append(QLatin1Char(','));
                writeValue(list->valueAt(data, i));
            }
            _text.append(QLatin1Char(']'));
            return;
        }
        case ValueKind::VariantList: {
            const QVariantList list = value.toList();
            _text.append(QLatin1Char('['));
            for (qsizetype i = 0; i < list.size(); ++i) {
                if (i) _text.append(QLatin1Char(','));
                writeValue(list[i]);
            }
            _text.append(QLatin1Char(']'));
            return;
        }
        case ValueKind::VariantMap:
            writeMap(value.toMap());
            return;
        case ValueKind::Variant:
            // A QVariant inside a QVariant is only a wrapper, so ownForm is handed on to what it
            // holds.
            writeValue(value.value<QVariant>(), ownForm);
            return;
        case ValueKind::JsonValue:
            writeJson(value.value<QJsonValue>());
            return;
        case ValueKind::JsonObject:
            writeJson(value.value<QJsonObject>());
            return;
        case ValueKind::JsonArray:
            writeJson(value.value<QJsonArray>());
            return;
        case ValueKind::Invalid:
        case ValueKind::Other:
            break;
    }
    // A hash has no fixed iteration order, so two equal hashes may give different texts; a
    // QVariantMap is written sorted by key.
    if (type == QMetaType::fromType<QVariantHash>()) {
        writeMap(value.toHash());
    } else if (type.flags() & QMetaType::PointerToQObject || value.isNull()) {
        _text.append(QLatin1String("null"));
    } else if (value.canConvert<QString>()) {
        writeString(value.toString());
    } else {
        _text.append(QLatin1String("null"));
    }
}

// One body serves QVariantMap and QVariantHash, which share the iterator calls used here. "__type"
// is looked up and written ahead of the loop because sorted order would not put it first: "Name"
// sorts before "__type".
template <typename Map>
void JsonEncoder::writeMap(const Map& map) {
    _text.append(QLatin1Char('{'));
    bool first = true;
    if (const auto it = map.constFind(typeKey); it != map.cend() && isSet(*it)) {
        appendEscaped(_text, typeKey);
        _text.append(QLatin1Char(':'));
        writeValue(*it);
        first = false;
    }
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // Skipped whether or not it was written above, so {"__type":"","a":1} comes out as
        // {"a":1}.
        if (it.key() == typeKey) continue;
        if (!first) _text.append(QLatin1Char(','));
        first = false;
        appendEscaped(_text, it.key());
        _text.append(QLatin1Char(':'));
        writeValue(it.value());
    }
    _text.append(QLatin1Char('}'));
}

void JsonEncoder::writeJson(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Bool:
            _text.append(value.toBool() ? QLatin1String("true") : QLatin1String("false"));
            return;
        case QJsonValue::Double: {
            // Integers beyond a double's 53 bits are kept exactly.
            const qint64 a = value.toInteger(0), b = value.toInteger(1);
            if (a == b)
                _text.append(QString::number(a));
            else
                writeNumber(value.toDouble());
            return;
        }
        case QJsonValue::String:
            appendEscaped(_text, value.toString());
            return;
        case QJsonValue::Array: {
            const QJsonArray array = value.toArray();
            _text.append(QLatin1Char('['));
            for (qsizetype i = 0; i < array.size(); ++i) {
                if (i) _text.append(QLatin1Char(','));
                writeJson(array[i]);
            }
            _text.append(QLatin1Char(']'));
            return;
        }
        case QJsonValue::Object: {
            const QJsonObject object = value.toObject();
            _text.append(QLatin1Char('{'));
            bool first = true;
            const auto hint = object.constFind(typeKey);
            // The element is turned into a QJsonValue first, because isSet recognises that exact
            // type and would otherwise miss an empty text.
            if (hint != object.constEnd() && isSet(QVariant::fromValue(QJsonValue(*hint)))) {
                appendEscaped(_text, typeKey);
                _text.append(QLatin1Char(':'));
                writeJson(*hint);
                first = false;
            }
            for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
                if (it.key() == typeKey) continue;
                if (!first) _text.append(QLatin1Char(','));
                first = false;
                appendEscaped(_text, it.key());
                _text.append(QLatin1Char(':'));
                writeJson(it.value());
            }
            _text.append(QLatin1Char('}'));
            return;
        }
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            _text.append(QLatin1String("null"));
            return;
    }
}

// A record that declares "__type" keeps it first through its own form too, as the record has it:
// null when it has none, the empty text when that is what it holds. The form's map would
// otherwise fall under the plain-map rule, which leaves an empty or missing one out.
void JsonEncoder::writeOwnForm(const Record& record) {
    const QVariant form = record.toJson();
    const RecordType::Member* hint = record.type()->typeHint();
    QJsonObject object;
    bool isObject = false;
    // An object can arrive as a QJsonValue or directly as a QJsonObject; both are unpacked so that
    // the members can be written one by one after "__type".
    if (form.metaType() == QMetaType::fromType<QJsonValue>() && form.value<QJsonValue>().isObject()) {
        object = form.value<QJsonValue>().toObject();
        isObject = true;
    } else if (form.metaType() == QMetaType::fromType<QJsonObject>()) {
        object = form.value<QJsonObject>();
        isObject = true;
    }
    // Without a usable "__type" member, or when the form is no JSON object, there is nothing to
    // put first and the form is written as it stands.
    if (!hint || !hint->readable || hint->transient || !isObject) {
        writeValue(form, false);
        return;
    }
    _text.append(QLatin1Char('{'));
    appendEscaped(_text, hint->name);
    _text.append(QLatin1Char(':'));
    // Read from the record and not from the form, so a null or empty value survives. The form's
    // own "__type" is skipped in the loop, or the key would appear twice.
    writeValue(record.read(*hint));
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (it.key() == typeKey) continue;
        // No test for the first member is needed, as "__type" has already been written.
        _text.append(QLatin1Char(','));
        appendEscaped(_text, it.key());
        _text.append(QLatin1Char(':'));
        writeJson(it.value());
    }
    _text.append(QLatin1Char('}'));
}

// Writes "__type", then the declared members in the order the type lists them, then the kept ones.
// The flag first is carried through all three steps so that commas stay right when any of them
// writes nothing.
void JsonEncoder::writeRecord(const Record& record) {
    const QObject* object = record.object();
    if (object) {
        // Only records still being written are listed, so the same object may appear twice side by
        // side. If A holds B and B points back to A, the list is A, B when A comes up again, and
        // the exception ends the encoding. Gadgets have no object pointer and are not tracked.
        if (_open.contains(object))
            throw std::invalid_argument("JsonEncoder: the record refers to itself (" +
                                        record.type()->className().toStdString() + ")");
        _open.append(object);
    }
    const RecordType& type = *record.type();
    _text.append(QLatin1Char('{'));
    bool first = true;
    if (const RecordType::Member* hint = type.typeHint(); hint && hint->readable && !hint->transient) {
        appendEscaped(_text, hint->name);
        _text.append(QLatin1Char(':'));
        writeValue(record.read(*hint));
        first = false;
    }
    QVariantMap kept;
    for (const RecordType::Member& m : type.members()) {
        // A Transient member is skipped before it is read, so its getter never runs.
        if (!m.readable || m.transient || m.isTypeHint) continue;
        // Only set aside here, so its entries follow all declared members wherever it stands in
        // the list. A value that is not a map gives an empty map and adds nothing.
        if (m.name == otherMembersKey) {
            kept = record.read(m).toMap();
            continue;
        }
        if (!first) _text.append(QLatin1Char(','));
        first = false;
        appendEscaped(_text, m.name);
        _text.append(QLatin1Char(':'));
        writeValue(record.read(m));
    }
    // The members the record keeps without declaring them go out beside the declared ones, as
    // they came; a declared member of the same name wins.
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        // A kept "__type" is dropped even when the record declares none.
        if (it.key() == typeKey || type.member(it.key())) continue;
        if (!first) _text.append(QLatin1Char(','));
        first = false;
        appendEscaped(_text, it.key());
        _text.append(QLatin1Char(':'));
        writeValue(it.value());
    }
    _text.append(QLatin1Char('}'));
    // Nested records have removed themselves by now, so the last entry is this object. The test
    // for object matters: a gadget added nothing, and removing here would take out the record
    // around it.
    if (object) _open.removeLast();
}
