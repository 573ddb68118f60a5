#pragma once

#include "dto/RecordProperty.h"

#include <QObject>
#include <QString>

// An editable contact of a personal directory. The whole record is the body of the create and
// update requests; Id is 0 until the server has created it.
class ContactRecord : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE explicit ContactRecord(QObject* parent = nullptr);

    RECORD_PROPERTY(int, Id)
    RECORD_PROPERTY(QString, Name)
    RECORD_PROPERTY(QString, DirectoryID)
    RECORD_PROPERTY(bool, IsVip)
    RECORD_PROPERTY(QString, VipText)
    RECORD_PROPERTY(QString, Field1)
    RECORD_PROPERTY(QString, Field2)
    RECORD_PROPERTY(QString, Field3)
    RECORD_PROPERTY(QString, Field4)
    RECORD_PROPERTY(QString, Field5)
    RECORD_PROPERTY(QString, Field6)
    RECORD_PROPERTY(QString, Field7)
    RECORD_PROPERTY(QString, Field8)
    RECORD_PROPERTY(QString, Field9)
    RECORD_PROPERTY(QString, Field10)
    RECORD_PROPERTY(QString, Number1)
    RECORD_PROPERTY(QString, Number2)
    RECORD_PROPERTY(QString, Number3)
    RECORD_PROPERTY(QString, Number4)
    RECORD_PROPERTY(QString, Number5)

    // One record from the server's JSON (owned by the caller, or parented to parent); a text that
    // is not JSON throws the parser's error.
    static ContactRecord* FromJSON(const QString& json, QObject* parent = nullptr);
};
