/*
 * A softphone facade whose answers come from fields the test fills in and whose requests end up in
 * lists and counters the test reads. It is its own event dispatcher, so listeners added through
 * SoftphoneEventDispatcher() hear what a test dispatches on this object. Requests with an empty
 * body leave no trace.
 */
#pragma once

#include "ISoftphone.h"
#include "platform/events/EventDispatcher.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <vector>

class ContactSummary;

namespace support {

// Stands in for the softphone facade: records what the call handler and the dialling modes ask
// of it, and dispatches the softphone's events like the facade. Installs itself as the facade
// while it lives.
class RecordingSoftphone : public ISoftphone, public platform::EventDispatcher {
public:
    // One call as it was asked for; contact turns null if the contact is deleted, while
    // contactName keeps the text.
    struct PlacedCall {
        QString number;
        QString dialOnAnswer;
        QPointer<ContactSummary> contact;
        QString contactName;
    };

    RecordingSoftphone();
    ~RecordingSoftphone() override;
    RecordingSoftphone(const RecordingSoftphone&) = delete;
    RecordingSoftphone& operator=(const RecordingSoftphone&) = delete;

    bool IsHandlingCall() const override { return false; }
    // Ignored, so IsHandlingCall() stays false whatever is set.
    void setIsHandlingCall(bool) override {}
    // The three handlers are null until the test sets the fields below.
    IAudio* AudioHandler() const override { return audio; }
    ISIPCallHandler* SIPHandler() const override { return handler; }
    ICallDisplayHandler* CallHandler() const override { return display; }
    // The latest text is the current one; the earlier ones stay in statusTexts, so a test can
    // check the whole sequence.
    QString StatusText() const override { return statusTexts.isEmpty() ? QString() : statusTexts.last(); }
    void setStatusText(const QString& text) override { statusTexts << text; }
    platform::EventDispatcher& SoftphoneEventDispatcher() override { return *this; }
    const Preferences* CurrentPreferences() const override { return preferences; }
    bool mobileCallActive() const override { return cellularCallActive; }
    void initialise(bool) override {}
    void foregroundInitialise() override {}
    void resetSoftphone() override {}
    void resetRunningMode() override { ++runningModeResets; }
    void applySettings(const Preferences&) override {}
    void showAudioError(const QString& text) override { audioErrors << text; }
    // Only the text is kept; the number and the last string are dropped.
    void showAlertMessage(const QString& text, int, const QString&) override { alertMessages << text; }
    // A null call is listed as a null string, so the request still counts.
    void alertUser(const SipCallPtr& call) override { alerted << (call ? call->CallID() : QString()); }
    void toggleProximity(bool on) override { proximity.push_back(on); }
    bool enableDialing() const override { return true; }
    bool softphoneRunning() const override { return false; }
    void call(const QString& number, const QString& dialOnAnswer, ContactSummary* contact) override;
    void retrieveActiveCall() override {}
    void holdActiveCall() override {}
    void startAnnouncedTransfer(const QString&) override {}
    void cancelNotification() override { ++notificationsCancelled; }
    void sendNotification(const SipCallPtr& call) override { notified << (call ? call->CallID() : QString()); }

    // What the test sets.
    ISIPCallHandler* handler = nullptr;
    // These pointers are not owned: what they point to must live as long as code may ask for it.
    IAudio* audio = nullptr;
    ICallDisplayHandler* display = nullptr;
    const Preferences* preferences = nullptr;
    bool cellularCallActive = false;

    // What was asked.
    std::vector<PlacedCall> calls;
    QStringList statusTexts;
    QStringList alerted;
    QStringList audioErrors;
    QStringList alertMessages;
    QStringList notified;
    // Each on or off in the order asked, repeats included.
    std::vector<bool> proximity;
    int runningModeResets = 0;
    int notificationsCancelled = 0;

private:
    // The instance found at construction, put back by the destructor if this one is still
    // installed.
    ISoftphone* _previous;
};

} // namespace support
