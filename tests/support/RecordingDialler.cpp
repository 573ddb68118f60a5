/*
 * Keeps each call handed to Telephony's dialler as a list entry that outlives its number object.
 */
#include "support/RecordingDialler.h"

#include "Telephony.h"
#include "dto/ContactNumber.h"
#include "dto/ContactSummary.h"

namespace support {

RecordingDialler::RecordingDialler() { Telephony::setDialler(this); }

RecordingDialler::~RecordingDialler() {
    if (Telephony::dialler() == this) Telephony::setDialler(nullptr);
}

void RecordingDialler::Call(ContactNumber* number, ContactSummary* contact) {
    Placed p;
    p.number = number;
    // The QPointer turns null if the number is deleted later; this flag still tells that one was
    // given.
    p.hadNumber = number != nullptr;
    if (number) {
        p.Number = number->Number();
        p.DisplayNumber = number->DisplayNumber();
    }
    p.contact = contact;
    calls.append(p);
}

} // namespace support
