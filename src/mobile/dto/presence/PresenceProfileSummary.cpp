/*
 * Reads a summary through the generic JSON reader, without registering the record types itself
 * first.
 */
#include "dto/presence/PresenceProfileSummary.h"

#include "platform/json/JsonReader.h"

PresenceProfileSummary::PresenceProfileSummary(QObject* parent) : QObject(parent) {}

PresenceProfileSummary* PresenceProfileSummary::FromJSON(const QString& json, QObject* parent) {
    return platform::json::read<PresenceProfileSummary>(json, parent);
}
