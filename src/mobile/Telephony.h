#pragma once

class ContactNumber;
class ContactSummary;
class Dialler;

// Static call placing. Call hands every request to the installed Dialler.
class Telephony {
public:
    Telephony() = delete;

    static void Call(ContactNumber* number, ContactSummary* contact = nullptr);

    // The dialler that places the calls (not owned); null removes it.
    static void setDialler(Dialler* dialler);
    static Dialler* dialler();
};
