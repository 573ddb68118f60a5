/*
 * Creates directories with default captions, which the JSON reader can then write over. The
 * defaults go straight into the members, not through setters, so no change signal is sent while
 * the object is being built.
 */
#include "dto/DirectorySummary.h"

#include "platform/json/JsonReader.h"

// The captions stay where a reply lacks them.
DirectorySummary::DirectorySummary(QObject* parent)
    : QObject(parent),
      _Field1_Label(QStringLiteral("Field 1")),
      _Field2_Label(QStringLiteral("Field 2")),
      _Field3_Label(QStringLiteral("Field 3")),
      _Field4_Label(QStringLiteral("Field 4")),
      _Field5_Label(QStringLiteral("Field 5")),
      _Tel1_Label(QStringLiteral("Telephone 1")),
      _Tel2_Label(QStringLiteral("Telephone 2")),
      _Tel3_Label(QStringLiteral("Telephone 3")) {}

DirectorySummary* DirectorySummary::FromJSON(const QString& json, QObject* parent) {
    return platform::json::read<DirectorySummary>(json, parent);
}
