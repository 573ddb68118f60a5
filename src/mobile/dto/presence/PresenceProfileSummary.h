#pragma once

#include "dto/RecordProperty.h"

#include <QObject>
#include <QString>

// The short form of a presence profile.
class PresenceProfileSummary : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE explicit PresenceProfileSummary(QObject* parent = nullptr);

    RECORD_PROPERTY(QString, Id)
    RECORD_PROPERTY(QString, Name)
    RECORD_PROPERTY(QString, AdditionalInfo)
    RECORD_PROPERTY(QString, TemporaryAdditionalInfo)

    // One summary (owned by the caller, or parented to parent) from the server's JSON; a text
    // that is not JSON throws the parser's error.
    static PresenceProfileSummary* FromJSON(const QString& json, QObject* parent = nullptr);
};
