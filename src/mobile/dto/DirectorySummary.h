#pragma once

#include "dto/RecordProperty.h"

#include <QObject>
#include <QString>

// One directory the user can browse, with its kind, flags, record count and the captions of its
// contact records' fields.
class DirectorySummary : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE explicit DirectorySummary(QObject* parent = nullptr);

    RECORD_PROPERTY(QString, ID)
    RECORD_PROPERTY(QString, Name)
    RECORD_PROPERTY(int, Type)
    RECORD_PROPERTY(bool, IsPersonal)
    RECORD_PROPERTY(bool, IsReadOnly)
    RECORD_PROPERTY(bool, IsGlobal)
    RECORD_PROPERTY(int, RecordCount)
    RECORD_PROPERTY(QString, Field1_Label)
    RECORD_PROPERTY(QString, Field2_Label)
    RECORD_PROPERTY(QString, Field3_Label)
    RECORD_PROPERTY(QString, Field4_Label)
    RECORD_PROPERTY(QString, Field5_Label)
    RECORD_PROPERTY(QString, Tel1_Label)
    RECORD_PROPERTY(QString, Tel2_Label)
    RECORD_PROPERTY(QString, Tel3_Label)

    // One directory from the server's JSON (owned by the caller, or parented to parent); a text
    // that is not JSON throws the parser's error.
    static DirectorySummary* FromJSON(const QString& json, QObject* parent = nullptr);
};
