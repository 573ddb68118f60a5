#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <optional>

namespace platform::ane::kit {

// One entry of the phone's address book as the kit hands it over.
struct AddressBookEntry {
    struct Phone {
        QString value;
        QString label;  // "mobile", "home", "work", "fax", "pager", "other" or the entry's own text
    };

    int contactId = 0;                         // stable from run to run
    QString firstName;                         // may be empty
    QString lastName;                          // may be empty
    QString compositeName;                     // the full name; may be null
    std::optional<QString> organisationName;   // the organisation's name; none without organisation
    QList<Phone> phoneNumbers;                 // empty when the numbers were not loaded with the list
    int numPhoneNumbers = 0;                   // how many numbers the entry has, loaded or not
    QImage picture;                            // null unless asked for and readable
};

} // namespace platform::ane::kit
