#pragma once

#include "Dialler.h"

#include <QList>
#include <QPointer>
#include <QString>

class ContactNumber;
class ContactSummary;

namespace support {

// Stands in for the calling service: installs itself as Telephony's dialler for its lifetime and
// records every call handed over, with the number's texts as they were at that moment.
class RecordingDialler : public Dialler {
public:
    struct Placed {
        QPointer<ContactNumber> number;   // null when no number was handed over
        bool hadNumber = false;
        QString Number;                   // the number's Number then (null without a number)
        QString DisplayNumber;
        QPointer<ContactSummary> contact;
    };

    RecordingDialler();
    ~RecordingDialler() override;
    RecordingDialler(const RecordingDialler&) = delete;
    RecordingDialler& operator=(const RecordingDialler&) = delete;

    void Call(ContactNumber* number, ContactSummary* contact) override;
    void CallVoicemail() override { ++voicemailCalls; }

    QList<Placed> calls;
    int voicemailCalls = 0;
};

} // namespace support
