#pragma once

#include "platform/ane/kit/AddressBookEntry.h"
#include "platform/events/EventDispatcher.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace platform::ane::kit {

// The phone's address book as the application sees it: whether the device has one, the
// application's authorisation to read it with its request and the later notice of the answer,
// an asynchronous fetch of every entry, and one entry by its integer id with or without its
// picture. Every answer arrives on a later turn of the event loop as an AddressBookEvent (types
// in AddressBookEvent) or through the callback given; nothing here ever waits for the service.
//
// Instance() is the process's address book: the one installed with setCurrent (the host
// installs EdsAddressBook at start-up, tests a fake), else one that is not supported.
class AddressBook : public QObject, public EventDispatcher {
    Q_OBJECT
public:
    enum class Authorisation {
        NotDetermined = 0,  // the application has not asked yet
        ShouldExplain = 1,  // the system wants the application to explain why before asking
        Granted = 2,
        Denied = 3,
    };

    // entry: the entry found, or none when the address book has no entry of that id; error: why
    // the address book could not answer (then entry is none), empty when it answered.
    using ContactCallback = std::function<void(std::optional<AddressBookEntry> entry, const QString& error)>;

    static AddressBook& Instance();
    // Installs book as the process's address book (null: none). The caller keeps ownership.
    static void setCurrent(AddressBook* book);

    explicit AddressBook(QObject* parent = nullptr) : QObject(parent) {}
    ~AddressBook() override;

    virtual bool isSupported() const = 0;
    virtual Authorisation authorisationStatus() const = 0;
    bool hasAccess() const { return isSupported() && authorisationStatus() == Authorisation::Granted; }

    // Asks for access. The answer comes as AUTHORISATION_CHANGED on a later turn, also when the
    // status stays what it was.
    virtual void requestAccess() = 0;

    // Fetches every entry, phone numbers included, pictures left out. Answered on a later turn by
    // LIST_RESULT (possibly empty) or LIST_ERROR (not supported, no access, the service failed).
    virtual void getContactListAsync() = 0;

    // The entry with that id from what the address book has already read, or none when it holds no
    // such entry. Throws std::runtime_error when it cannot tell now (not supported, no access, not
    // read yet); never waits for the service.
    virtual std::optional<AddressBookEntry> getContactById(int contactId, bool withPicture) = 0;

    // The entry with that id as soon as the address book can tell; callback runs on a later turn,
    // and not at all once owner is gone.
    virtual void getContactByIdAsync(int contactId, bool withPicture, QObject* owner, ContactCallback callback) = 0;

    static QString authorisationName(Authorisation status);

protected:
    // Raises AUTHORISATION_CHANGED with status on the next turn.
    void notifyAuthorisation(Authorisation status);
    // Raises LIST_RESULT with entries, or LIST_ERROR with error, on the next turn.
    void notifyList(QList<AddressBookEntry> entries);
    void notifyListError(const QString& error);
    void notifySupportChanged();
};

} // namespace platform::ane::kit
