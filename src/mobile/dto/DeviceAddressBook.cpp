#include "dto/DeviceAddressBook.h"

namespace {
DeviceAddressBook* installed = nullptr;
}

DeviceAddressBook* DeviceAddressBook::current() { return installed; }

void DeviceAddressBook::setCurrent(DeviceAddressBook* addressBook) { installed = addressBook; }
