#pragma once

#include "platform/ane/kit/AddressBookEntry.h"
#include "platform/events/Event.h"

#include <QList>
#include <QString>

namespace platform::ane::kit {

// What the address book reports: the entries of a list fetch (LIST_RESULT), why a fetch failed
// (LIST_ERROR), or the authorisation it now has (AUTHORISATION_CHANGED, status in status()).
class AddressBookEvent : public Event {
public:
    static inline const QString LIST_RESULT = QStringLiteral("addressBookListResult");
    static inline const QString LIST_ERROR = QStringLiteral("addressBookListError");
    static inline const QString AUTHORISATION_CHANGED = QStringLiteral("addressBookAuthorisationChanged");
    // isSupported() became true: the service answered after the book was made.
    static inline const QString SUPPORT_CHANGED = QStringLiteral("addressBookSupportChanged");

    explicit AddressBookEvent(QString type) : Event(std::move(type)) {}

    QList<AddressBookEntry> entries;  // LIST_RESULT: every entry, without pictures
    QString error;                    // LIST_ERROR: the reason, for the log
    int status = 0;                   // AUTHORISATION_CHANGED: an AddressBook::Authorisation

    std::unique_ptr<Event> clone() const override { return std::make_unique<AddressBookEvent>(*this); }
};

} // namespace platform::ane::kit
