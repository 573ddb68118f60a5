/*
 * Chooses the address book that the records ask and converts the kit's entries into device
 * contacts. An installed book wins; otherwise one backed by the kit, made on first use, answers.
 */
#include "dto/DeviceAddressBook.h"

#include "platform/ane/kit/AddressBook.h"

namespace {

// Not owned: whoever installs a book keeps it alive until it is replaced. Null brings back the
// kit's book.
DeviceAddressBook* installed = nullptr;

// The phone's own address book, for records that run without a book installed for them.
class KitAddressBook : public DeviceAddressBook {
public:
    std::optional<DeviceContact> getContactById(int contactId, bool) override {
        // DeviceContact has no members for further details, so the caller's flag is dropped.
        const auto entry = platform::ane::kit::AddressBook::Instance().getContactById(contactId, false);
        if (!entry) return std::nullopt;
        return fromEntry(*entry);
    }
};

} // namespace

DeviceAddressBook* DeviceAddressBook::current() {
    if (installed) return installed;
    static KitAddressBook kit;
    return &kit;
}

void DeviceAddressBook::setCurrent(DeviceAddressBook* addressBook) { installed = addressBook; }

DeviceContact DeviceAddressBook::fromEntry(const platform::ane::kit::AddressBookEntry& entry) {
    DeviceContact contact;
    contact.contactId = entry.contactId;
    contact.compositeName = entry.compositeName;
    contact.organisationName = entry.organisationName;
    for (const auto& phone : entry.phoneNumbers) contact.phoneNumbers.append({phone.value, phone.label});
    // Copied rather than counted, since it can exceed the loaded numbers; ContactSummary makes its
    // placeholder from that difference.
    contact.numPhoneNumbers = entry.numPhoneNumbers;
    contact.picture = entry.picture;
    return contact;
}
