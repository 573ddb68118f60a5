#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <optional>

// One entry of the phone's address book, as the address-book bridge hands it over.
struct DeviceContact {
    struct Phone {
        QString value;
        QString label;
    };

    int contactId = 0;
    QString compositeName;                     // the full name; may be null
    std::optional<QString> organisationName;   // the organisation's name; none without organisation
    QList<Phone> phoneNumbers;                 // empty when the numbers were not loaded with the list
    int numPhoneNumbers = 0;                   // how many numbers the entry has, loaded or not
    QImage picture;
};
