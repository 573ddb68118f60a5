/*
 * Keeps a JSON copy of a record and later compares it with a JSON copy of the record's current
 * state. Both sides go through snapshotOf, so they differ only where the written JSON differs, and
 * deepEquals then walks the two trees together.
 */
#include "util/ChangeTracker.h"

#include "platform/json/JsonReader.h"
#include "util/Helpers.h"

#include <QJsonArray>
#include <QJsonObject>

ChangeTracker::ChangeTracker(const QVariant& record) : _snapshot(snapshotOf(record)) {}

QJsonValue ChangeTracker::snapshotOf(const QVariant& record) {
    // Through text and back, so the snapshot shares nothing with the record.
    return platform::json::JsonReader::parse(Helpers::SerialiseToJson(record));
}

// Nothing is cached: each call serialises and parses current again, while _snapshot stays as
// built, so undoing an edit makes the answer false again.
bool ChangeTracker::HasChanged(const QVariant& current) const {
    return !deepEquals(_snapshot, snapshotOf(current));
}

bool ChangeTracker::deepEquals(const QJsonValue& a, const QJsonValue& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            return true;
        case QJsonValue::Bool:
            return a.toBool() == b.toBool();
        case QJsonValue::Double: {
            // Integers are compared exactly, beyond a double's 53 bits.
            const qint64 a0 = a.toInteger(0), a1 = a.toInteger(1);
            // toInteger returns its default for a number that is not a whole qint64, so two
            // different defaults agree only for integers: 1.5 gives 0 and 1 and goes on to the
            // double comparison.
            const qint64 b0 = b.toInteger(0), b1 = b.toInteger(1);
            if (a0 == a1 && b0 == b1) return a0 == b0;
            return a.toDouble() == b.toDouble();
        }
        case QJsonValue::String:
            return a.toString() == b.toString();
        case QJsonValue::Array: {
            const QJsonArray x = a.toArray(), y = b.toArray();
            if (x.size() != y.size()) return false;
            for (qsizetype i = 0; i < x.size(); ++i)
                if (!deepEquals(x[i], y[i])) return false;
            return true;
        }
        case QJsonValue::Object: {
            const QJsonObject x = a.toObject(), y = b.toObject();
            if (x.size() != y.size()) return false;
            // With equal sizes, finding every key of x in y is enough; y can't hold an extra one.
            for (auto it = x.constBegin(); it != x.constEnd(); ++it) {
                const auto other = y.constFind(it.key());
                if (other == y.constEnd() || !deepEquals(it.value(), other.value())) return false;
            }
            return true;
        }
    }
    return false;
}
