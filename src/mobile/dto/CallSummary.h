#pragma once

#include "dto/RecordProperty.h"

#include <QDateTime>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <optional>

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

    // One record from the server's JSON (owned by the caller, or parented to parent); a text that
    // is not JSON throws the parser's error.
    static CallSummary* FromJSON(const QString& json, QObject* parent = nullptr);
    // The records of a JSON array, in order, as a plain list (each a QVariant holding a
    // CallSummary*, owned by the caller); nothing unless the JSON is an array with at least one
    // element. A text that is not JSON, the empty text included, throws the parser's error.
    static std::optional<QVariantList> ArrayFromJSON(const QString& json);

signals:
    void IsMissedCallChanged();
};
