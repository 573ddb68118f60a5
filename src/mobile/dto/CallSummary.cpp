/*
 * Builds call records from JSON and keeps their derived values current. IsMissedCall stores
 * nothing, so the constructor relays the change signals of the two properties it is computed from.
 */
#include "dto/CallSummary.h"

#include "platform/json/JsonReader.h"
#include "util/Helpers.h"

CallSummary::CallSummary(QObject* parent) : QObject(parent) {
    connect(this, &CallSummary::TalkSecondsChanged, this, &CallSummary::IsMissedCallChanged);
    connect(this, &CallSummary::IsOutgoingChanged, this, &CallSummary::IsMissedCallChanged);
}

void CallSummary::setDate(const QJsonValue& value) {
    // A value that is not text, such as a JSON null, clears any earlier StartTime.
    setStartTime(value.isString() ? Helpers::ParseJsonDateString(value.toString()) : QDateTime());
}

CallSummary* CallSummary::FromJSON(const QString& json, QObject* parent) {
    return platform::json::read<CallSummary>(json, parent);
}

std::optional<QVariantList> CallSummary::ArrayFromJSON(const QString& json) {
    const std::optional<QList<CallSummary*>> calls = platform::json::readList<CallSummary>(json);
    if (!calls) return std::nullopt;
    QVariantList plain;
    plain.reserve(calls->size());
    // The QVariant holds just the pointer, so dropping the list deletes no record.
    for (CallSummary* c : *calls) plain.append(QVariant::fromValue(c));
    return plain;
}
