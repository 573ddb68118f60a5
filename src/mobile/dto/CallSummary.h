#pragma once

#include "dto/RecordProperty.h"

#include <QDateTime>
#include <QJsonValue>
#include <QObject>
#include <QString>

// One record of the call history.
class CallSummary : public QObject {
    Q_OBJECT
    Q_CLASSINFO("Transient", "StartTime,IsMissedCall")
    Q_CLASSINFO("Marshall", "StoreNumber=Number")
    Q_CLASSINFO("MarshallMethods", "setDate=StartTime")

public:
    Q_INVOKABLE explicit CallSummary(QObject* parent = nullptr);

    RECORD_PROPERTY(double, RecID)
    RECORD_PROPERTY(int, TalkSeconds)
    RECORD_PROPERTY(int, RingSeconds)
    RECORD_PROPERTY(bool, IsOutgoing)
    RECORD_PROPERTY(bool, IsInternal)
    RECORD_PROPERTY(QString, Name)
    RECORD_PROPERTY(QString, StoreNumber)
    RECORD_PROPERTY(QString, DisplayNumber)
    RECORD_PROPERTY(QString, CLI)
    RECORD_PROPERTY(QString, DDI)
    RECORD_PROPERTY(QString, HuntGroup)
    RECORD_PROPERTY(QString, AccountCode)
    RECORD_PROPERTY(QString, UserID)
    RECORD_PROPERTY(QDateTime, StartTime)

    // Nobody talked on a call the user did not place.
    Q_PROPERTY(bool IsMissedCall READ IsMissedCall NOTIFY IsMissedCallChanged)
    bool IsMissedCall() const { return TalkSeconds() == 0 && !IsOutgoing(); }

    // Reads the server's date text of the key "StartTime" into StartTime (null when it holds none).
    Q_INVOKABLE void setDate(const QJsonValue& value);

signals:
    void IsMissedCallChanged();
};
