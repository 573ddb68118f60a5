#pragma once

#include "platform/ane/kit/AddressBook.h"

#include <QList>
#include <QString>

namespace support {

// The phone's address book as a test wants it: any of the four authorisation states, what a
// request for access turns it into, the entries it holds and the faults it meets. Installed as
// the process's address book for its lifetime (and as the records' book through the kit).
// Answers on a later turn, as the real one does: run the event loop (or Clock::settle()) to get
// them.
class FakeAddressBook : public platform::ane::kit::AddressBook {
public:
    using Authorisation = platform::ane::kit::AddressBook::Authorisation;
    using Entry = platform::ane::kit::AddressBookEntry;

    FakeAddressBook();
    ~FakeAddressBook() override;

    bool supported = true;
    Authorisation authorisation = Authorisation::NotDetermined;
    Authorisation afterRequest = Authorisation::Granted;  // what requestAccess() gives
    QList<Entry> entries;
    QString listError;  // non-empty: a list fetch fails with it
    QString readError;  // non-empty: reading one entry fails with it

    int accessRequests = 0;
    int listFetches = 0;
    QList<std::pair<int, bool>> lookups;  // (id, withPicture) of every read of one entry

    // A new entry with a first and last name (full name "first last") and the given numbers.
    static Entry entry(int id, const QString& first, const QString& last, const QStringList& numbers = {});

    bool isSupported() const override { return supported; }
    Authorisation authorisationStatus() const override { return authorisation; }
    void requestAccess() override;
    void getContactListAsync() override;
    std::optional<Entry> getContactById(int contactId, bool withPicture) override;
    void getContactByIdAsync(int contactId, bool withPicture, QObject* owner, ContactCallback callback) override;

    // Makes the status change as if the user answered a system prompt, with the notice.
    void changeAuthorisation(Authorisation status);
};

} // namespace support
