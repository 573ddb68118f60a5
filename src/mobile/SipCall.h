#pragma once

#include "dto/ContactSummary.h"
#include "dto/RecordProperty.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

// One call the softphone is tracking, placed here or offered by the media gateway. Screens bind
// to it: every member notifies its change. Only the call handler makes these records; a record
// lives in the handler's call list until the call ends and is never stored.
class SipCall : public QObject {
    Q_OBJECT
    RECORD_PROPERTY(QString, CallID)
    RECORD_PROPERTY(QString, DisplayName)
    RECORD_PROPERTY(int, Direction)
    RECORD_PROPERTY(QString, PhoneState)
    RECORD_PROPERTY(QString, StatusText)
    RECORD_PROPERTY(QDateTime, CallAnswered)
    RECORD_PROPERTY(QString, DialOnAnswer)
    RECORD_PROPERTY(QString, StatusReason)
    RECORD_PROPERTY(int, CallEndState)
    RECORD_PROPERTY(bool, isAnswered)
    RECORD_PROPERTY(bool, isSwitching)
    RECORD_PROPERTY(QString, switchToCallId)
    RECORD_PROPERTY(QString, StateChangeReason)
    RECORD_PROPERTY(bool, CanHoldOrTransfer)
    RECORD_PROPERTY(bool, HoldInProgress)
    RECORD_PROPERTY(bool, RetrieveInProgress)
    Q_PROPERTY(QString CallerID READ CallerID WRITE setCallerID NOTIFY CallerIDChanged)
    Q_PROPERTY(ContactSummary* Contact READ Contact WRITE setContact NOTIFY ContactChanged)
    Q_PROPERTY(int State READ State WRITE setState NOTIFY StateChanged)
    Q_PROPERTY(bool IsInternal READ IsInternal NOTIFY CallerIDChanged)

public:
    explicit SipCall(QObject* parent = nullptr);

    QString CallerID() const { return _callerID; }
    // Also works the display name out again.
    void setCallerID(const QString& callerID);
    ContactSummary* Contact() const { return _contact.data(); }
    // Also works the display name out again. The call does not own the contact.
    void setContact(ContactSummary* contact);
    int State() const { return _state; }
    // Always works the status text out again, also for the same state: a state report replaces
    // whatever the call screen wrote there meanwhile (the call clock).
    void setState(int state);
    // Numbers up to six characters are extensions of the company; an empty caller id counts too.
    bool IsInternal() const;

signals:
    void CallerIDChanged();
    void ContactChanged();
    void StateChanged();

private:
    void updateDisplayName();

    QString _callerID;
    QPointer<ContactSummary> _contact;
    int _state = 0;
};

using SipCallPtr = std::shared_ptr<SipCall>;
