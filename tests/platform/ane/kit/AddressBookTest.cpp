// The address book the application sees when the device has none, and the fake that screen
// tests stand in for the real one.
#include "platform/ane/kit/AddressBook.h"
#include "platform/ane/kit/AddressBookEvent.h"
#include "platform/runtime/Clock.h"
#include "dto/DeviceAddressBook.h"
#include "support/FakeAddressBook.h"

#include <gtest/gtest.h>
#include <stdexcept>

using platform::ane::kit::AddressBook;
using platform::ane::kit::AddressBookEvent;

namespace {

// Collects what a book dispatches. The list of types grows, but the other three fields are
// overwritten by each event of whatever type, so after several events they show what the last one
// carried.
struct Heard {
    QStringList types;
    QString error;
    int status = -1;
    QList<platform::ane::kit::AddressBookEntry> entries;

    void listen(AddressBook& book) {
        for (const QString& type : {AddressBookEvent::LIST_RESULT, AddressBookEvent::LIST_ERROR,
                                    AddressBookEvent::AUTHORISATION_CHANGED}) {
            book.addEventListener(type, [this](platform::Event& e) {
                // The cast is unchecked: it relies on the book sending an AddressBookEvent under
                // these three types.
                const auto& a = static_cast<const AddressBookEvent&>(e);
                types << a.type();
                error = a.error;
                status = a.status;
                entries = a.entries;
            });
        }
    }
};

} // namespace

TEST(AddressBookNone, IsNotSupportedAndAnswersEveryRequestWithARefusalOnALaterTurn) {
    AddressBook& none = AddressBook::Instance();
    EXPECT_FALSE(none.isSupported());
    EXPECT_FALSE(none.hasAccess());
    Heard heard;
    heard.listen(none);
    none.requestAccess();
    none.getContactListAsync();
    EXPECT_TRUE(heard.types.isEmpty());  // never inside the call
    platform::Clock::settle();
    // The answers come in the order of the requests, access first and the list second.
    EXPECT_EQ(heard.types, (QStringList{AddressBookEvent::AUTHORISATION_CHANGED, AddressBookEvent::LIST_ERROR}));
    // The last event was the LIST_ERROR, so the status compared here is the one that came with the
    // refused list.
    EXPECT_EQ(heard.status, static_cast<int>(AddressBook::Authorisation::Denied));
    EXPECT_EQ(heard.error, QStringLiteral("not supported on the device"));
    // The synchronous read has no later turn to answer on, so it throws; the asynchronous one
    // below hands its refusal to the callback as text.
    EXPECT_THROW(none.getContactById(1, true), std::runtime_error);
    QString why;
    QObject owner;
    none.getContactByIdAsync(1, false, &owner, [&](auto entry, const QString& error) {
        EXPECT_FALSE(entry.has_value());
        why = error;
    });
    platform::Clock::settle();
    EXPECT_EQ(why, QStringLiteral("not supported on the device"));
    none.removeEventListeners(AddressBookEvent::LIST_RESULT, nullptr);
}

TEST(AddressBookFake, GrantsOnRequestListsWithoutPicturesAndReadsOneWithIt) {
    support::FakeAddressBook fake;
    // Constructing the fake is enough to make it the instance, so code that asks for the instance
    // needs nothing passed in.
    EXPECT_EQ(&AddressBook::Instance(), &fake);
    auto ada = support::FakeAddressBook::entry(7, QStringLiteral("Ada"), QStringLiteral("Lovelace"), {QStringLiteral("+441632960001")});
    // The pixels stay unset, since the checks ask no more than whether the picture is null, and an
    // image with a size is not.
    ada.picture = QImage(2, 2, QImage::Format_RGB32);
    fake.entries = {ada};
    Heard heard;
    heard.listen(fake);
    // Entry 7 is in the fake, so it is the missing access that throws here and not an unknown id.
    EXPECT_THROW(fake.getContactById(7, true), std::runtime_error);  // not decided yet
    fake.requestAccess();
    platform::Clock::settle();
    EXPECT_EQ(heard.status, static_cast<int>(AddressBook::Authorisation::Granted));
    fake.getContactListAsync();
    platform::Clock::settle();
    ASSERT_EQ(heard.entries.size(), 1);
    EXPECT_TRUE(heard.entries[0].picture.isNull());
    EXPECT_FALSE(fake.getContactById(7, true)->picture.isNull());
    // Once access is granted, an unknown id gives an empty optional instead of a throw.
    EXPECT_FALSE(fake.getContactById(8, true).has_value());
    // The records reach it through the kit when no book of their own is installed.
    ASSERT_TRUE(DeviceAddressBook::current()->getContactById(7, false).has_value());
    EXPECT_EQ(DeviceAddressBook::current()->getContactById(7, false)->phoneNumbers[0].value, QStringLiteral("+441632960001"));
    const DeviceContact record = DeviceAddressBook::fromEntry(*fake.getContactById(7, true));
    EXPECT_EQ(record.contactId, 7);
    EXPECT_EQ(record.compositeName, QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(record.numPhoneNumbers, 1);
    EXPECT_FALSE(record.picture.isNull());
}
