/*
 * Keeps the texts shown for a call in step with the values they derive from. The caller id and the
 * contact feed the display name, and the state and its reason feed the status text; the derived
 * text is worked out on every set, the change signal sent only for a new value.
 */
#include "SipCall.h"

#include "dto/ContactSummary.h"
#include "platform/ui/ResourceManager.h"

SipCall::SipCall(QObject* parent) : QObject(parent) { setCanHoldOrTransfer(true); }

void SipCall::setCallerID(const QString& callerID) {
    const bool changed = !RecordProperty::same(_callerID, callerID);
    _callerID = callerID;
    if (changed) emit CallerIDChanged();
    updateDisplayName();
}

void SipCall::setContact(ContactSummary* contact) {
    const bool changed = _contact.data() != contact;
    _contact = contact;
    if (changed) emit ContactChanged();
    updateDisplayName();
}

void SipCall::setState(int state) {
    const bool changed = _state != state;
    _state = state;
    const QString key = QString::number(state);
    platform::ResourceManager& resources = platform::ResourceManager::Instance();
    QString text = resources.hasString(QStringLiteral("callStates"), key)
                       ? resources.getString(QStringLiteral("callStates"), key)
                       : key;
    // The reason is read at this moment, so it has to be set before the state. State 5 without a
    // bundle text and with reason "Busy" gives "5", a line break and "Busy".
    if (!StatusReason().isEmpty()) text += QLatin1Char('\n') + StatusReason();
    setStatusText(text);
    if (changed) emit StateChanged();
}

bool SipCall::IsInternal() const { return _callerID.isEmpty() || _callerID.size() <= 6; }

void SipCall::updateDisplayName() {
    if (_contact && !_contact->Name().isEmpty())
        setDisplayName(_contact->Name());
    else if (!_callerID.isEmpty())
        setDisplayName(_callerID);
    else
        setDisplayName(platform::ResourceManager::Instance().getString(QStringLiteral("resources"),
                                                                       QStringLiteral("Unknown")));
}
