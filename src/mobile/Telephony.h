#pragma once

class ContactNumber;
class ContactSummary;
class Dialler;

// Static call placing. Call hands every request to the installed Dialler.
class Telephony {
public:
    Telephony() = delete;

    static void Call(ContactNumber* number, ContactSummary* contact = nullptr);
    // Offers to call the voicemail: to dial the mailbox when the user has no voicemail counters,
    // else to retrieve the messages; on confirmation the dialler calls it.
    static void PromptCallVoicemail();

    // The dialler that places the calls (not owned); null removes it.
    static void setDialler(Dialler* dialler);
    static Dialler* dialler();
};
