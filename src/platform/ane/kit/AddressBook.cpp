#include "platform/ane/kit/AddressBook.h"

#include "platform/ane/kit/AddressBookEvent.h"
#include "platform/runtime/Timer.h"

#include <QPointer>
#include <stdexcept>

namespace platform::ane::kit {

namespace {

// What a device without an address book answers.
class NoAddressBook : public AddressBook {
public:
    bool isSupported() const override { return false; }
    Authorisation authorisationStatus() const override { return Authorisation::Denied; }
    void requestAccess() override { notifyAuthorisation(Authorisation::Denied); }
    void getContactListAsync() override { notifyListError(QStringLiteral("not supported on the device")); }
    // Throws where the asynchronous variant passes an empty contact and the error text to its
    // callback, so direct callers need a handler or a check of isSupported() first.
    std::optional<AddressBookEntry> getContactById(int, bool) override {
        throw std::runtime_error("not supported on the device");
    }
    void getContactByIdAsync(int, bool, QObject* owner, ContactCallback callback) override {
        // Without an owner the call is tied to this book instead.
        callLater(owner ? owner : this, [callback = std::move(callback)] {
            callback(std::nullopt, QStringLiteral("not supported on the device"));
        });
    }
};

// Not owned: whoever installs a book also destroys it.
AddressBook* installed = nullptr;

} // namespace

AddressBook& AddressBook::Instance() {
    if (installed) return *installed;
    static NoAddressBook none;
    return none;
}

void AddressBook::setCurrent(AddressBook* book) { installed = book; }

AddressBook::~AddressBook() {
    // Keeps Instance() from returning a destroyed book; destroying one that is not installed
    // changes nothing.
    if (installed == this) installed = nullptr;
}

QString AddressBook::authorisationName(Authorisation status) {
    switch (status) {
    case Authorisation::NotDetermined: return QStringLiteral("not_determined");
    case Authorisation::ShouldExplain: return QStringLiteral("should_explain");
    case Authorisation::Granted: return QStringLiteral("granted");
    case Authorisation::Denied: return QStringLiteral("denied");
    }
    // Reached only by a value outside the enumeration, which counts as no access.
    return QStringLiteral("denied");
}

void AddressBook::notifyAuthorisation(Authorisation status) {
    callLater(this, [this, status] {
        AddressBookEvent event(AddressBookEvent::AUTHORISATION_CHANGED);
        event.status = static_cast<int>(status);
        dispatchEvent(event);
    });
}

void AddressBook::notifyList(QList<AddressBookEntry> entries) {
    // The lambda is mutable so that the list can be moved on into the event instead of copied.
    callLater(this, [this, entries = std::move(entries)]() mutable {
        AddressBookEvent event(AddressBookEvent::LIST_RESULT);
        event.entries = std::move(entries);
        dispatchEvent(event);
    });
}

void AddressBook::notifyListError(const QString& error) {
    callLater(this, [this, error] {
        AddressBookEvent event(AddressBookEvent::LIST_ERROR);
        event.error = error;
        dispatchEvent(event);
    });
}

void AddressBook::notifySupportChanged() {
    callLater(this, [this] { dispatchEvent(AddressBookEvent(AddressBookEvent::SUPPORT_CHANGED)); });
}

} // namespace platform::ane::kit
