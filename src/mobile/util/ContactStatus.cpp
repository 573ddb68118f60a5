/*
 * Makes the five contact status constants and registers their names with the Enum registry. Each
 * takes the next index as it is constructed, Unknown 0 to WrapUp 4, so reordering the definitions
 * changes the codes.
 */
#include "util/ContactStatus.h"

// Declaration order is index order, and the registration comes after the constants.
const ContactStatus ContactStatus::Unknown;
const ContactStatus ContactStatus::Free;
const ContactStatus ContactStatus::Busy;
const ContactStatus ContactStatus::DND;
const ContactStatus ContactStatus::WrapUp;
const bool ContactStatus::_initialised = ContactStatus::initialise();

ContactStatus::~ContactStatus() = default;

bool ContactStatus::initialise() {
    initEnum(typeid(ContactStatus), {{"Unknown", Unknown},
                                     {"Free", Free},
                                     {"Busy", Busy},
                                     {"DND", DND},
                                     {"WrapUp", WrapUp}});
    return true;
}
