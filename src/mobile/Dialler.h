#pragma once

class ContactNumber;
class ContactSummary;

// The calling service behind Telephony.Call: places a call to number by the current dialling
// mode. Telephony places calls itself by the dialling modes while none is installed; tests of its
// callers install a recording double.
class Dialler {
public:
    virtual ~Dialler() = default;

    // number may be null or hold no Number: the dialler then tells the user there is nothing to
    // dial. contact, when given, is the contact being called (for display, and for choosing its
    // number once the user has picked a calling device).
    virtual void Call(ContactNumber* number, ContactSummary* contact) = 0;
    // Calls the user's voicemail in the preferred dialling mode.
    virtual void CallVoicemail() = 0;
};
