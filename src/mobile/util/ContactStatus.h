#pragma once

#include "util/Enum.h"

// A contact's status; the indices are the server's codes as ContactSummary.Status carries them.
class ContactStatus final : public Enum {
public:
    static const ContactStatus Unknown;
    static const ContactStatus Free;
    static const ContactStatus Busy;
    static const ContactStatus DND;
    static const ContactStatus WrapUp;

    // Out of line so that naming the type (typeid(ContactStatus) included) links the file that
    // makes and registers the constants.
    ~ContactStatus() override;

private:
    ContactStatus() : Enum(typeid(ContactStatus)) {}
    static bool initialise();
    static const bool _initialised;
};
