/*
 * Answers the address book calls from plain fields that a test sets, and counts the calls for it
 * to check. Reads fail in a fixed order: first when the device is not supported, then when access
 * is not granted, then with the error text the test has set. Entries are copied before they are
 * handed out, so leaving out a picture does not touch the stored one. The lookup that answers
 * later runs the direct one and turns what it throws into an error text.
 */
#include "support/FakeAddressBook.h"

#include "platform/runtime/Timer.h"

#include <QPointer>
#include <stdexcept>

namespace support {

FakeAddressBook::FakeAddressBook() { setCurrent(this); }

// Clears the current book only if it is still this one, so a fake that another has replaced does
// not remove its successor.
FakeAddressBook::~FakeAddressBook() {
    if (&Instance() == this) setCurrent(nullptr);
}

FakeAddressBook::Entry FakeAddressBook::entry(int id, const QString& first, const QString& last, const QStringList& numbers) {
    Entry e;
    e.contactId = id;
    e.firstName = first;
    e.lastName = last;
    // Trimming drops the space left by a missing name: "Ann" with an empty last name gives "Ann".
    e.compositeName = QString(first + QLatin1Char(' ') + last).trimmed();
    for (const QString& n : numbers) e.phoneNumbers.append({n, QStringLiteral("mobile")});
    e.numPhoneNumbers = static_cast<int>(numbers.size());
    return e;
}

void FakeAddressBook::requestAccess() {
    ++accessRequests;
    // Only an open question can be answered. A status that is already granted or denied stays as
    // it is, and an unsupported device reports a denial without changing the field.
    if (supported && (authorisation == Authorisation::NotDetermined || authorisation == Authorisation::ShouldExplain))
        authorisation = afterRequest;
    notifyAuthorisation(supported ? authorisation : Authorisation::Denied);
}

void FakeAddressBook::getContactListAsync() {
    ++listFetches;
    if (!supported) return notifyListError(QStringLiteral("not supported on the device"));
    if (authorisation != Authorisation::Granted) return notifyListError(QStringLiteral("no access to the address book"));
    if (!listError.isEmpty()) return notifyListError(listError);
    QList<Entry> list = entries;
    for (Entry& e : list) e.picture = QImage();
    notifyList(std::move(list));
}

std::optional<FakeAddressBook::Entry> FakeAddressBook::getContactById(int contactId, bool withPicture) {
    // Noted before the checks, so reads that fail are counted too.
    lookups.append({contactId, withPicture});
    if (!supported) throw std::runtime_error("not supported on the device");
    if (authorisation != Authorisation::Granted) throw std::runtime_error("no access to the address book");
    if (!readError.isEmpty()) throw std::runtime_error(readError.toStdString());
    // The first entry with the id wins. An unknown id is not an error: it gives an empty result,
    // while the faults above throw.
    for (const Entry& e : entries) {
        if (e.contactId != contactId) continue;
        Entry found = e;
        if (!withPicture) found.picture = QImage();
        return found;
    }
    return std::nullopt;
}

void FakeAddressBook::getContactByIdAsync(int contactId, bool withPicture, QObject* owner, ContactCallback callback) {
    // The read happens when the call runs, not when it is made, so it sees the entries, status and
    // errors of that moment. The call is tied to the owner, or to this object when there is none.
    platform::callLater(owner ? owner : this, [this, contactId, withPicture, callback = std::move(callback)] {
        try {
            callback(getContactById(contactId, withPicture), QString());
        } catch (const std::exception& e) {
            callback(std::nullopt, QString::fromUtf8(e.what()));
        }
    });
}

void FakeAddressBook::changeAuthorisation(Authorisation status) {
    authorisation = status;
    notifyAuthorisation(status);
}

} // namespace support
