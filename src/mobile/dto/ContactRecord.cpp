/*
 * Reads an editable contact through the shared JSON reader, passing the parent along.
 */
#include "dto/ContactRecord.h"

#include "platform/json/JsonReader.h"

ContactRecord::ContactRecord(QObject* parent) : QObject(parent) {}

ContactRecord* ContactRecord::FromJSON(const QString& json, QObject* parent) {
    return platform::json::read<ContactRecord>(json, parent);
}
