/*
 * Picks and dials a contact's number, turns address-book entries into contacts and reads contacts
 * from JSON. A device entry listed without its numbers gets an empty placeholder, which Call
 * resolves through the address book before handing over to Telephony. The favourites source is
 * shared by the whole process and must be set before FromDeviceContact can mark a favourite.
 */
#include "dto/ContactSummary.h"

#include "Constants.h"
#include "Preferences.h"
#include "Telephony.h"
#include "dto/DeviceAddressBook.h"
#include "dto/RecordTypes.h"
#include "enums/DestinationTypes.h"
#include "enums/DiallingModes.h"
#include "enums/DirectoryItemTypes.h"
#include "enums/UserDeviceTypes.h"
#include "logging/LogHelper.h"
#include "platform/json/JsonReader.h"

#include <exception>

namespace {

// A function-local static is built on first use, so the source can be set during start-up in
// whatever order the files initialise.
std::function<QList<ContactSummary*>()>& favouritesSource() {
    static std::function<QList<ContactSummary*>()> source;
    return source;
}

} // namespace

ContactSummary::ContactSummary(QObject* parent) : QObject(parent) {}

void ContactSummary::setNumbers(const QList<ContactNumber*>& numbers) {
    if (numbers == _numbers) return;
    // Deletion is deferred because a slot or view may still hold the old pointer while the change
    // is announced. Numbers kept in the new list, or owned elsewhere, are left alone.
    for (ContactNumber* old : std::as_const(_numbers))
        if (old && old->parent() == this && !numbers.contains(old)) old->deleteLater();
    _numbers = numbers;
    // A number that already has another parent stays owned there and must live as long as this
    // list holds it.
    for (ContactNumber* number : std::as_const(_numbers))
        if (number && !number->parent()) number->setParent(this);
    emit NumbersChanged();
}

ContactNumber* ContactSummary::PrimaryNumber() const {
    return primaryNumberForDialMode(Preferences::GetCurrentPreferences(QStringLiteral("ContactSummary.PrimaryNumber")).DiallingMode);
}

ContactNumber* ContactSummary::primaryNumberForDialMode(int mode) const {
    if (_numbers.isEmpty()) return nullptr;
    // LocalDevice prefers a direct-dial number, then the primary extension, then the first entry;
    // other modes skip the first step. With the primary extension at index 0 and direct-dial
    // numbers at 1 and 2, LocalDevice picks index 2 and another mode index 0.
    ContactNumber* picked = nullptr;
    // In both scans the later of two candidates wins.
    if (mode == DiallingModes::LocalDevice) {
        for (ContactNumber* n : _numbers)
            if (n && n->DestinationType() == DestinationTypes::DirectDial) picked = n;
    }
    if (!picked) {
        for (ContactNumber* n : _numbers)
            if (n && n->UserDeviceType() == UserDeviceTypes::PrimaryExtension) picked = n;
    }
    return picked ? picked : _numbers.first();
}

void ContactSummary::Call(ContactNumber* number) {
    if (!number) number = PrimaryNumber();
    // A placeholder has an empty Number, so it counts as missing here.
    if ((!number || number->Number().isEmpty()) && Type() == DirectoryItemTypes::MobileDeviceContact) {
        // The list may have been loaded without the numbers: ask the address book for them.
        bool isId = false;
        // The ID is text: "42" is looked up as 42, while "a1" leaves isId false and skips the
        // lookup.
        const int contactId = ID().toInt(&isId);
        DeviceAddressBook* book = DeviceAddressBook::current();
        if (book && isId) {
            // A failed lookup is logged and the call still goes on with the number found before,
            // which may be null.
            try {
                const std::optional<DeviceContact> entry = book->getContactById(contactId, false);
                if (entry && !entry->phoneNumbers.isEmpty()) {
                    // The new number is freed with the contact. It is not added to Numbers, so a
                    // placeholder stays in the list and a later call asks the address book again.
                    number = new ContactNumber(this);
                    number->setNumber(entry->phoneNumbers.first().value);
                    number->setDisplayNumber(entry->phoneNumbers.first().value);
                }
            } catch (const std::exception& e) {
                LogHelper::error(QStringLiteral("ContactSummary.Call: address book lookup failed - {0}"), e.what());
            }
        }
    }
    // A missing number is logged as nothing at all.
    const auto shown = [](const QString& text) { return text.isNull() ? QStringLiteral("") : ContactNumber::loggable(text); };
    LogHelper::info(QStringLiteral("ContactSummary.Call: Number={0} DisplayNumber={1}"),
                    shown(number ? number->Number() : QString()), shown(number ? number->DisplayNumber() : QString()));
    Telephony::Call(number, this);
}

ContactSummary* ContactSummary::FromDeviceContact(const DeviceContact& record) {
    auto* contact = new ContactSummary();
    contact->setType(DirectoryItemTypes::MobileDeviceContact);
    contact->setDirectoryID(Constants::LOCAL_DIRECTORY_ID);
    contact->setID(QString::number(record.contactId));

    // A name of spaces alone is as good as none.
    const QString& fullName = record.compositeName;
    // Three spaces count 3 of size 3 and are blank; "A B" counts 1 of 3 and is not. A blank name
    // is still used when the entry has no organisation.
    const bool blank = fullName.count(QLatin1Char(' ')) == fullName.size();  // null and empty included
    const QString name = blank && record.organisationName ? *record.organisationName : fullName;
    contact->setName(name);

    QList<ContactNumber*> numbers;
    if (!record.phoneNumbers.isEmpty()) {
        for (const DeviceContact::Phone& phone : record.phoneNumbers) {
            auto* n = new ContactNumber(contact);
            n->setNumber(phone.value);
            n->setDisplayNumber(phone.value);
            n->setLabel(phone.label);
            numbers.append(n);
        }
    } else if (record.numPhoneNumbers > 0) {
        // A placeholder that Call resolves through the address book.
        numbers.append(new ContactNumber(contact));
    }
    // These numbers already have the contact as parent, so setNumbers has none to adopt.
    contact->setNumbers(numbers);
    contact->setMobileImage(record.picture);

    if (const auto& source = favouritesSource()) {
        // Marking a favourite is optional: if the source throws a std::exception, the contact is
        // still returned, unmarked.
        try {
            const QList<ContactSummary*> favourites = source();
            for (const ContactSummary* f : favourites) {
                // The type is compared besides the ID, so a favourite of another type with the
                // same ID text does not match.
                if (f && f->Type() == DirectoryItemTypes::MobileDeviceContact && f->ID() == contact->ID()) {
                    contact->setIsInFavourites(true);
                    break;
                }
            }
        } catch (const std::exception& e) {
            LogHelper::error(QStringLiteral("ContactSummary.FromDeviceContact: exception - {0}"), e.what());
        }
    }
    return contact;
}

// Passing an empty function switches the marking off again.
void ContactSummary::setFavouritesSource(std::function<QList<ContactSummary*>()> source) {
    favouritesSource() = std::move(source);
}

ContactSummary* ContactSummary::FromJSON(const QString& json, QObject* parent) {
    RecordTypes::registerAll();
    return platform::json::read<ContactSummary>(json, parent);
}

std::optional<QVariantList> ContactSummary::ArrayFromJSON(const QString& json) {
    const std::optional<QList<ContactSummary*>> contacts = VectorFromJSON(json);
    if (!contacts) return std::nullopt;
    QVariantList plain;
    plain.reserve(contacts->size());
    // The variant wraps the pointer, so no contact is copied.
    for (ContactSummary* c : *contacts) plain.append(QVariant::fromValue(c));
    return plain;
}

std::optional<QList<ContactSummary*>> ContactSummary::VectorFromJSON(const QString& json) {
    RecordTypes::registerAll();
    return platform::json::readList<ContactSummary>(json);
}
