#pragma once

#include "dto/DeviceContact.h"

#include <optional>

namespace platform::ane::kit {
struct AddressBookEntry;
}

// What the records need of the phone's address book: one entry by its contact id. Tests install
// a fake here; without one, the records ask the address-book kit (platform::ane::kit::AddressBook),
// which throws when it cannot answer.
class DeviceAddressBook {
public:
    virtual ~DeviceAddressBook() = default;

    static DeviceAddressBook* current();
    static void setCurrent(DeviceAddressBook* addressBook);

    // The entry with that id, or none. extraDetail asks for the entry's further details (its
    // addresses and the like) besides the phone numbers.
    virtual std::optional<DeviceContact> getContactById(int contactId, bool extraDetail) = 0;

    // The record form of an entry the address-book kit handed over (its list result, or one
    // entry read by id), for FromDeviceContact of ContactSummary.
    static DeviceContact fromEntry(const platform::ane::kit::AddressBookEntry& entry);
};
