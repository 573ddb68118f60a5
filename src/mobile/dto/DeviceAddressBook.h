#pragma once

#include "dto/DeviceContact.h"

#include <optional>

// What the records need of the phone's address book: one entry by its contact id. The
// address-book bridge installs itself here; tests install a fake. Without one, nothing is found.
class DeviceAddressBook {
public:
    virtual ~DeviceAddressBook() = default;

    static DeviceAddressBook* current();
    static void setCurrent(DeviceAddressBook* addressBook);

    // The entry with that id, or none. extraDetail asks for the entry's further details (its
    // addresses and the like) besides the phone numbers.
    virtual std::optional<DeviceContact> getContactById(int contactId, bool extraDetail) = 0;
};
