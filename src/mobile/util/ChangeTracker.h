#pragma once

#include <QJsonValue>
#include <QVariant>
#include <type_traits>

// The snapshot of an edited record that tells whether it has changed, behind every edit screen's
// unsaved-data prompt. It compares what the typed JSON writer writes, parsed back into plain
// values: members that are not Transient, own JSON forms, and typed lists element by element.
class ChangeTracker {
public:
    explicit ChangeTracker(const QVariant& record);
    template <typename T>
    requires(!std::is_same_v<std::decay_t<T>, QVariant>) explicit ChangeTracker(const T& record)
        : ChangeTracker(QVariant::fromValue(record)) {}

    bool HasChanged(const QVariant& current) const;
    template <typename T>
    requires(!std::is_same_v<std::decay_t<T>, QVariant>) bool HasChanged(const T& current) const {
        return HasChanged(QVariant::fromValue(current));
    }

    // Maps equal with the same keys and equal values in any order, arrays with the same length and
    // equal elements in order, scalars when they are the same value.
    static bool deepEquals(const QJsonValue& a, const QJsonValue& b);

private:
    static QJsonValue snapshotOf(const QVariant& record);
    QJsonValue _snapshot;
};
