/*
 * Tests ContactSummary from creation to call: contacts are built by hand, from JSON or from a
 * device address book entry, then asked for a primary number and told to call. The choice of
 * number depends on the dialling mode in the process-wide preferences, and a device contact
 * without loaded numbers goes through the current DeviceAddressBook first. Fakes and recorders
 * catch lookups, calls, alerts and opened links. Preferences, address book, favourites source and
 * link handler are shared state, so a test that relies on one must set it up before acting.
 */
#include "support/RecordingShell.h"
#include "platform/ui/ResourceManager.h"
#include "Preferences.h"
#include "dto/ContactSummary.h"
#include "dto/DeviceAddressBook.h"
#include "enums/DiallingModes.h"
#include "mobile/dto/RecordFixtures.h"
#include "platform/json/ParseError.h"
#include "platform/net/UrlOpener.h"
#include "support/RecordingDialler.h"

#include <QCoreApplication>

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using recordtests::fixture;

// The two values the choice of number is tested with: {-1004, 0} is a direct-dial number without a
// role, {1000, 1} a desk phone that is the primary extension.
struct Num {
    int destinationType;
    int userDeviceType;
};

// Builds a contact whose numbers are called "1", "2" and so on by position, so that a test can
// tell from the text which entry was picked.
std::unique_ptr<ContactSummary> contactWith(std::initializer_list<Num> numbers) {
    auto contact = std::make_unique<ContactSummary>();
    QList<ContactNumber*> list;
    int i = 0;
    for (const Num& n : numbers) {
        // Allocated without a parent: setNumbers makes the contact the parent, which then deletes
        // the number.
        auto* number = new ContactNumber();
        number->setNumber(QString::number(++i));
        number->setDestinationType(n.destinationType);
        number->setUserDeviceType(n.userDeviceType);
        list.append(number);
    }
    contact->setNumbers(list);
    return contact;
}

// Gives the position of the chosen number as text, or "none" for a null result, so that a failed
// comparison prints something readable.
QString picked(const ContactSummary& c, int mode) {
    ContactNumber* n = c.primaryNumberForDialMode(mode);
    return n ? n->Number() : QStringLiteral("none");
}

// The cached preferences are process-wide: every test that changes them drops them again.
struct DiallingMode {
    // The mode is written straight into the cached preferences object, so it holds for code that
    // asks for the preferences later, until the destructor drops the cache.
    explicit DiallingMode(int mode) { Preferences::GetCurrentPreferences(QStringLiteral("test")).DiallingMode = mode; }
    ~DiallingMode() { Preferences::resetForRestart(); }
};

TEST(ContactSummaryNumberChoice, DirectDialOnlyForThePhonesOwnDialler) {
    // {DirectDial, no role} and {Desk, primary extension}: mode 1 takes the first, others the second.
    const auto c = contactWith({{-1004, 0}, {1000, 1}});
    EXPECT_EQ(picked(*c, DiallingModes::LocalDevice), "1");
    for (int mode : {DiallingModes::Prompt, DiallingModes::DeskPhone, DiallingModes::SoftPhone, DiallingModes::Linkaro})
        EXPECT_EQ(picked(*c, mode), "2") << "mode " << mode;
}

TEST(ContactSummaryNumberChoice, TheLaterCandidateWinsAndTheFirstNumberIsTheFallback) {
    // Both numbers are primary extensions, so the second replaces the first as candidate.
    EXPECT_EQ(picked(*contactWith({{1000, 1}, {2000, 1}}), DiallingModes::Prompt), "2");
    // Numbers 1 and 3 are direct dial. The later one wins, and the mobile number between them is
    // not a candidate.
    EXPECT_EQ(picked(*contactWith({{-1004, 0}, {2000, 0}, {-1004, 0}}), DiallingModes::LocalDevice), "3");
    // Further role bits make a number no primary extension.
    EXPECT_EQ(picked(*contactWith({{1000, 3}, {2000, 3}}), DiallingModes::Prompt), "1");
    // Without a direct-dial number the phone's dialler takes the primary extension too.
    EXPECT_EQ(picked(*contactWith({{2000, 0}, {1000, 1}}), DiallingModes::LocalDevice), "2");
    // An empty list has no first number to fall back on, so the result is null and callers must
    // check for it.
    EXPECT_EQ(picked(*contactWith({}), DiallingModes::LocalDevice), "none");
}

TEST(ContactSummaryNumberChoice, PrimaryNumberFollowsTheCurrentDiallingMode) {
    // Starts from freshly loaded preferences, since an earlier test may have left a mode in the
    // cache.
    Preferences::resetForRestart();
    const auto c = contactWith({{-1004, 0}, {1000, 1}});
    EXPECT_EQ(c->PrimaryNumber()->Number(), "2");  // fresh preferences: ask each time
    {
        const DiallingMode phone(DiallingModes::LocalDevice);
        // The same contact now gives its other number, so the choice is made when asked for and
        // not stored with the contact.
        EXPECT_EQ(c->PrimaryNumber()->Number(), "1");
    }
    EXPECT_EQ(contactWith({})->PrimaryNumber(), nullptr);
}

// Expected values come from contacts.json, so the fixture and this test have to change together.
TEST(ContactSummaryJson, ReadsContactsWithTheirNumbers) {
    const std::optional<QList<ContactSummary*>> list = ContactSummary::VectorFromJSON(fixture("contacts.json"));
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 2);
    // The factory hands out contacts the caller must delete. Their numbers need no such care,
    // because they are children of the contact.
    const std::unique_ptr<ContactSummary> ada(list->at(0)), reception(list->at(1));

    EXPECT_EQ(ada->ID(), "u-1001");
    EXPECT_EQ(ada->Name(), "Ada Lovelace");
    EXPECT_EQ(ada->Type(), 6);
    EXPECT_EQ(ada->PresenceName(), "In a meeting");
    EXPECT_EQ(ada->PresenceDetail(), "Back at 3");
    EXPECT_EQ(ada->Status(), 2);
    EXPECT_TRUE(ada->IsInFavourites());
    EXPECT_EQ(ada->Email(), "ada@example.test");
    EXPECT_TRUE(ada->HasProfileImage());
    EXPECT_FALSE(ada->IsEditable());
    EXPECT_EQ(ada->DirectoryID(), "dir-users");

    const QList<ContactNumber*> numbers = ada->Numbers();
    ASSERT_EQ(numbers.size(), 3);
    for (ContactNumber* n : numbers) EXPECT_EQ(n->parent(), ada.get());
    EXPECT_EQ(numbers[0]->Number(), "1001");
    EXPECT_EQ(numbers[0]->UserDeviceType(), 1);
    EXPECT_EQ(numbers[0]->PhysicalDeviceType(), 6);
    // A missing or null member stays a null string, while an empty one in the reply stays empty,
    // as the second number shows below. Callers can tell the two apart.
    EXPECT_TRUE(numbers[0]->AutoAttendant().isNull());
    EXPECT_EQ(numbers[0]->LocalisedLabel(), "Desk");
    EXPECT_EQ(numbers[1]->DisplayNumber(), "+44 1632 960001");
    EXPECT_EQ(numbers[1]->WaitCount(), 2);  // a number put into an integer loses its fraction
    EXPECT_EQ(numbers[1]->PhysicalDeviceType(), -1);
    EXPECT_EQ(numbers[1]->AutoAttendant(), "");
    EXPECT_EQ(numbers[1]->FullName(), "Mobile (work) - +44 1632 960001");
    EXPECT_EQ(numbers[2]->LocalisedLabel(), "Direct dial");
    // The phone's own dialler gets the direct-dial entry, the other mode the entry with role 1.
    EXPECT_EQ(ada->primaryNumberForDialMode(DiallingModes::LocalDevice), numbers[2]);
    EXPECT_EQ(ada->primaryNumberForDialMode(DiallingModes::Linkaro), numbers[0]);

    EXPECT_EQ(reception->Name(), "Northwind Reception");  // "name" is not Name
    EXPECT_TRUE(reception->Email().isNull());
    EXPECT_TRUE(reception->Numbers().isEmpty());
    EXPECT_TRUE(reception->MobileImage().isNull());
    EXPECT_TRUE(reception->IsEditable());
}

// Separates two outcomes: valid JSON that is no array, or an empty one, gives nullopt, while text
// that is not JSON throws. An empty reply belongs to the second group.
TEST(ContactSummaryJson, ListFactoriesGiveNothingUnlessTheReplyIsANonEmptyArray) {
    for (const char* reply : {"[]", "{}", "null", "12", "\"text\""}) {
        EXPECT_FALSE(ContactSummary::VectorFromJSON(QString::fromUtf8(reply)).has_value()) << reply;
        EXPECT_FALSE(ContactSummary::ArrayFromJSON(QString::fromUtf8(reply)).has_value()) << reply;
    }
    for (const char* reply : {"", "[{", "not json"}) {
        EXPECT_THROW(ContactSummary::VectorFromJSON(QString::fromUtf8(reply)), platform::json::ParseError) << reply;
        EXPECT_THROW(ContactSummary::ArrayFromJSON(QString::fromUtf8(reply)), platform::json::ParseError) << reply;
        // FromJSON returns an owned raw pointer. The delete frees it should the call return
        // instead of throwing.
        EXPECT_THROW(delete ContactSummary::FromJSON(QString::fromUtf8(reply)), platform::json::ParseError) << reply;
    }

    const std::optional<QVariantList> plain = ContactSummary::ArrayFromJSON(fixture("contacts.json"));
    ASSERT_TRUE(plain.has_value());
    ASSERT_EQ(plain->size(), 2);
    std::vector<std::unique_ptr<ContactSummary>> owned;
    // A QVariant holding a pointer does not delete the object, so ownership is taken over here.
    for (const QVariant& v : *plain) owned.emplace_back(v.value<ContactSummary*>());
    ASSERT_TRUE(owned[1]);
    EXPECT_EQ(owned[1]->ID(), "c-77");
}

TEST(ContactSummaryJson, OneContactFromAnObject) {
    // The null label falls back to the text for type 1002, "Softphone". The extra lower-case "id"
    // must not replace "7", because member names are matched with their case.
    const std::unique_ptr<ContactSummary> c(ContactSummary::FromJSON(QStringLiteral(
        R"({"ID":"7","Name":"Lin","Numbers":[{"Number":"2002","DestinationType":1002,"Label":null}],"id":"x"})")));
    EXPECT_EQ(c->ID(), "7");
    ASSERT_EQ(c->Numbers().size(), 1);
    EXPECT_EQ(c->Numbers()[0]->LocalisedLabel(), "Softphone");
}

TEST(ContactSummaryNumbers, ANewListReplacesTheOwnedNumbers) {
    ContactSummary c;
    // QPointer turns null when its object is destroyed, which lets the test see the moment of
    // deletion.
    QPointer<ContactNumber> first = new ContactNumber();
    c.setNumbers({first});
    EXPECT_EQ(first->parent(), &c);
    auto* second = new ContactNumber();
    c.setNumbers({second});
    EXPECT_FALSE(first.isNull());  // still usable in this turn
    // No event loop runs in the test, so pending deferred deletions have to be carried out by
    // hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(c.Numbers(), QList<ContactNumber*>{second});
}

// --- device contacts -------------------------------------------------------------------------

class FakeAddressBook : public DeviceAddressBook {
public:
    // Becomes the current address book for as long as it lives. Copying is ruled out because the
    // registration is tied to this one object.
    FakeAddressBook() { DeviceAddressBook::setCurrent(this); }
    ~FakeAddressBook() override { DeviceAddressBook::setCurrent(nullptr); }
    FakeAddressBook(const FakeAddressBook&) = delete;
    FakeAddressBook& operator=(const FakeAddressBook&) = delete;

    std::optional<DeviceContact> getContactById(int contactId, bool extraDetail) override {
        // Recorded before the search, so a lookup that finds nothing is counted too.
        lookups.append({contactId, extraDetail});
        for (const DeviceContact& c : entries)
            if (c.contactId == contactId) return c;
        return std::nullopt;
    }

    QList<DeviceContact> entries;
    QList<std::pair<int, bool>> lookups;
};

// Makes an entry without phone numbers, picture or number count; tests add what they need. An
// organisation left out stays nullopt, which differs from an empty name.
DeviceContact entry(int id, const QString& name, std::optional<QString> organisation = std::nullopt) {
    DeviceContact d;
    d.contactId = id;
    d.compositeName = name;
    d.organisationName = std::move(organisation);
    return d;
}

// A full name counts as blank when it is null, empty or just spaces. Without an organisation to
// take its place it is kept untouched, so "  " stays "  " and null stays null. A name with other
// characters keeps its outer spaces, as " x " does.
TEST(ContactSummaryDevice, NamedAfterTheOrganisationOnlyWhenTheFullNameIsBlank) {
    struct Case {
        QString fullName;
        std::optional<QString> organisation;
        QString expected;
        bool expectNull;
    };
    const Case cases[] = {
        {QStringLiteral("Ada Lovelace"), QStringLiteral("Analytical Ltd"), QStringLiteral("Ada Lovelace"), false},
        {QStringLiteral("  "), QStringLiteral("Analytical Ltd"), QStringLiteral("Analytical Ltd"), false},
        {QStringLiteral("  "), std::nullopt, QStringLiteral("  "), false},
        {QString(), QStringLiteral("Analytical Ltd"), QStringLiteral("Analytical Ltd"), false},
        {QStringLiteral(""), QStringLiteral("Analytical Ltd"), QStringLiteral("Analytical Ltd"), false},
        {QString(), std::nullopt, QString(), true},
        {QStringLiteral(" x "), QStringLiteral("Analytical Ltd"), QStringLiteral(" x "), false},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<ContactSummary> contact(ContactSummary::FromDeviceContact(entry(5, c.fullName, c.organisation)));
        EXPECT_EQ(contact->Name(), c.expected) << "[" << c.fullName.toStdString() << "]";
        // Needed as well as the comparison above, because QString treats null and empty as equal.
        EXPECT_EQ(contact->Name().isNull(), c.expectNull);
    }
}

TEST(ContactSummaryDevice, TakesIdsNumbersAndPictureFromTheEntry) {
    DeviceContact d = entry(314, QStringLiteral("Grace Hopper"));
    d.phoneNumbers = {{QStringLiteral("+441632960200"), QStringLiteral("mobile")},
                      {QStringLiteral("01632 960201"), QStringLiteral("home")}};
    // The count is a separate field from the list. It matters when the list is empty, as the
    // second half of this test shows.
    d.numPhoneNumbers = 2;
    d.picture = QImage(4, 4, QImage::Format_RGB32);
    d.picture.fill(Qt::red);

    const std::unique_ptr<ContactSummary> c(ContactSummary::FromDeviceContact(d));
    // Type 14 and the directory "(local)" mark a device contact. The numeric entry id becomes the
    // text ID, which a later lookup has to turn back into a number.
    EXPECT_EQ(c->Type(), 14);
    EXPECT_EQ(c->DirectoryID(), "(local)");
    EXPECT_EQ(c->ID(), "314");
    EXPECT_EQ(c->MobileImage(), d.picture);
    EXPECT_FALSE(c->IsInFavourites());
    ASSERT_EQ(c->Numbers().size(), 2);
    EXPECT_EQ(c->Numbers()[1]->Number(), "01632 960201");
    // The address book gives one text per number, which serves both as the number to dial and as
    // the one to display, spaces included.
    EXPECT_EQ(c->Numbers()[1]->DisplayNumber(), "01632 960201");
    EXPECT_EQ(c->Numbers()[1]->Label(), "home");
    // The address book's label does not set a destination type. The type stays 0, whose own text
    // would be "Other", but the label "home" takes precedence in the full name.
    EXPECT_EQ(c->Numbers()[1]->DestinationType(), 0);
    EXPECT_EQ(c->Numbers()[1]->FullName(), "home - 01632 960201");

    // Numbers counted but not loaded with the list: one empty placeholder; none counted: none.
    DeviceContact unloaded = entry(315, QStringLiteral("Lin"));
    unloaded.numPhoneNumbers = 2;
    const std::unique_ptr<ContactSummary> u(ContactSummary::FromDeviceContact(unloaded));
    // The count of 2 does not produce two entries: one placeholder is enough to show that the
    // contact has numbers still to be loaded.
    ASSERT_EQ(u->Numbers().size(), 1);
    EXPECT_TRUE(u->Numbers()[0]->Number().isNull());
    const std::unique_ptr<ContactSummary> none(ContactSummary::FromDeviceContact(entry(316, QStringLiteral("Kim"))));
    EXPECT_TRUE(none->Numbers().isEmpty());
}

// Both the type and the ID must match. The first source has the right ID on a server contact and
// the right type with another ID, so neither makes the new contact a favourite. Its null entry has
// to be skipped.
TEST(ContactSummaryDevice, IsAFavouriteWhenAFavouriteDeviceContactHasItsId) {
    ContactSummary server, device, other;
    server.setType(6);
    server.setID(QStringLiteral("314"));  // same id, but a server entry
    device.setType(14);
    device.setID(QStringLiteral("314"));
    other.setType(14);
    other.setID(QStringLiteral("315"));
    ContactSummary::setFavouritesSource([&] { return QList<ContactSummary*>{&server, nullptr, &other}; });
    const std::unique_ptr<ContactSummary> notYet(ContactSummary::FromDeviceContact(entry(314, QStringLiteral("G"))));
    EXPECT_FALSE(notYet->IsInFavourites());

    // The match is now last in the list, so the search must go past the two entries that do not
    // fit.
    ContactSummary::setFavouritesSource([&] { return QList<ContactSummary*>{&server, &other, &device}; });
    const std::unique_ptr<ContactSummary> fav(ContactSummary::FromDeviceContact(entry(314, QStringLiteral("G"))));
    EXPECT_TRUE(fav->IsInFavourites());
    // The source refers to contacts on this test's stack and must be removed before they go out of
    // scope.
    ContactSummary::setFavouritesSource({});
}

// --- calling ---------------------------------------------------------------------------------

TEST(ContactSummaryCall, HandsTheGivenOrPrimaryNumberToTelephony) {
    // The recorder has to exist before Call; without one the call would go through the dialling
    // modes, as the last test of this group does on purpose.
    support::RecordingDialler dialler;
    const auto c = contactWith({{-1004, 0}, {1000, 1}});
    c->Call();
    c->Call(c->Numbers()[0]);
    ASSERT_EQ(dialler.calls.size(), 2);
    // Call without an argument took the primary extension, the second number. The explicit
    // argument afterwards overrides that choice with the direct-dial number.
    EXPECT_EQ(dialler.calls[0].number, c->Numbers()[1]);
    EXPECT_EQ(dialler.calls[0].contact, c.get());
    EXPECT_EQ(dialler.calls[1].number, c->Numbers()[0]);
}

// A server contact without numbers ends in one alert that closes after 5000 ms, with no call. The
// address book is installed just to prove that it is not asked.
TEST(ContactSummaryCall, AServerContactWithoutNumbersIsNothingToDial) {
    support::RecordingDialler dialler;
    support::RecordingShell shell;
    FakeAddressBook book;
    const auto c = contactWith({});
    c->setType(6);
    c->setID(QStringLiteral("42"));
    c->Call();
    EXPECT_TRUE(dialler.calls.empty());
    ASSERT_EQ(shell.alerts.size(), 1u);
    EXPECT_EQ(shell.alerts[0].message,
              platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("NothingToDial")));
    // Makes sure that the alert has a real text. If getString handed back the key for a missing
    // text, the comparison above would still pass.
    EXPECT_NE(shell.alerts[0].message, QStringLiteral("NothingToDial"));
    EXPECT_EQ(shell.alerts[0].autoCloseDelayMs, 5000);
    EXPECT_TRUE(book.lookups.isEmpty());  // only device contacts are looked up
}

// The contact is made from a list entry that has a number count but no numbers, so it holds one
// empty placeholder. Call then fetches entry 77 from the address book and dials the first of its
// two numbers.
TEST(ContactSummaryCall, ADeviceContactWithoutLoadedNumbersIsLookedUp) {
    support::RecordingDialler dialler;
    FakeAddressBook book;
    DeviceContact full = entry(77, QStringLiteral("Lin"));
    full.phoneNumbers = {{QStringLiteral("+441632960300"), QStringLiteral("work")},
                         {QStringLiteral("+441632960301"), QStringLiteral("home")}};
    full.numPhoneNumbers = 2;
    book.entries = {full};

    // Same id and count as the full entry but no numbers, which is what makes the lookup
    // necessary.
    DeviceContact listed = full;
    listed.phoneNumbers.clear();
    const std::unique_ptr<ContactSummary> c(ContactSummary::FromDeviceContact(listed));
    c->Call();

    // One lookup, without extra detail: the phone numbers are expected in the plain entry.
    EXPECT_EQ(book.lookups, (QList<std::pair<int, bool>>{{77, false}}));
    ASSERT_EQ(dialler.calls.size(), 1);
    EXPECT_EQ(dialler.calls[0].Number, "+441632960300");
    EXPECT_EQ(dialler.calls[0].DisplayNumber, "+441632960300");
    // The recorded pointer is still set after Call has returned, so the fetched number is no
    // temporary. The contact is its parent and will delete it.
    ASSERT_FALSE(dialler.calls[0].number.isNull());  // lives as long as the contact
    EXPECT_EQ(dialler.calls[0].number->parent(), c.get());
}

// Covers both ways a lookup can fail: id 79 is not in the book, and id 78 is there but has no
// phone entries. Either way there is one lookup and one alert, hence 2 of each, and the empty
// placeholder is not dialled.
TEST(ContactSummaryCall, ANumberTheAddressBookCannotGiveIsNothingToDial) {
    support::RecordingDialler dialler;
    support::RecordingShell shell;
    FakeAddressBook book;
    DeviceContact noPhones = entry(78, QStringLiteral("Kim"));
    book.entries = {noPhones};
    DeviceContact listed = noPhones;
    listed.numPhoneNumbers = 1;

    const std::unique_ptr<ContactSummary> unknown(ContactSummary::FromDeviceContact(entry(79, QStringLiteral("X"))));
    unknown->Call();  // not in the book, and no numbers at all
    const std::unique_ptr<ContactSummary> empty(ContactSummary::FromDeviceContact(listed));
    empty->Call();  // in the book without phone entries: only an empty placeholder

    EXPECT_TRUE(dialler.calls.empty());
    EXPECT_EQ(shell.alerts.size(), 2u);
    EXPECT_EQ(book.lookups.size(), 2);
}

TEST(ContactSummaryCall, TheLogLineNamesTheNumberButNoDialledCode) {
    support::RecordingDialler dialler;
    // Must be alive before Call, as it collects just the entries written during its lifetime.
    recordtests::CapturedLog log;
    ContactSummary c;
    auto* n = new ContactNumber();
    n->setNumber(QStringLiteral("01632960100,,839201#"));
    // A display number unlike the real one shows that the log line is built from Number and not
    // from the text on display.
    n->setDisplayNumber(QStringLiteral("Conference"));
    c.setNumbers({n});
    c.Call();
    const QString all = log.lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("01632960100,"))) << all.toStdString();
    // Looks through all captured lines, so the digits after the pause must not turn up in another
    // message either.
    EXPECT_FALSE(all.contains(QStringLiteral("839201"))) << all.toStdString();
    EXPECT_EQ(dialler.calls.size(), 1);
    EXPECT_EQ(dialler.calls[0].Number, "01632960100,,839201#");  // dialled as it is
}

TEST(ContactSummaryCall, WithoutAnInstalledDiallerTheDiallingModesPlaceIt) {
    Preferences::GetCurrentPreferences(QStringLiteral("test")).DiallingMode = DiallingModes::LocalDevice;
    // Stands in for the system and reports success, so no real dialler starts. The list of opened
    // links is emptied next, so that the count below covers this call alone.
    platform::net::UrlOpener::setHandler([](const QUrl&) { return true; });
    platform::net::UrlOpener::clearOpened();
    const auto c = contactWith({{1000, 1}});
    c->Call();
    ASSERT_EQ(platform::net::UrlOpener::opened().size(), 1);
    EXPECT_EQ(platform::net::UrlOpener::opened()[0].scheme(), "tel");
    // Handler and list are static and would otherwise carry over into later tests.
    platform::net::UrlOpener::setHandler({});
    platform::net::UrlOpener::clearOpened();
}

} // namespace
