// The contact card of each kind of contact against the simulator's demo company: what it shows,
// the actions it offers and what they do, its numbers and its recent calls.
#include "ContactsFixture.h"

#include "Cache.h"
#include "Constants.h"
#include "ContactNumberRenderer.h"
#include "components/ListItemCommandEvent.h"
#include "dto/CallSummary.h"
#include "dto/ContactNumber.h"
#include "dto/ContactSummary.h"
#include "support/FakeAddressBook.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ButtonBar.h"
#include "platform/ui/List.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "views/ChatConversationView.h"
#include "views/ContactDetailsView.h"
#include "views/EditContactView.h"
#include "support/ScreenActions.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

using support::click;

// The caller owns the result; openCard() takes it over and deletes it.
ContactSummary* contactFrom(const QString& json) { return ContactSummary::FromJSON(json); }

// Builds the Numbers array of a contact. "2" becomes an entry with Number and DisplayNumber "2"
// and Label "L-2"; an empty list gives an empty array.
QString numbersJson(const QStringList& numbers) {
    QJsonArray out;
    for (const QString& n : numbers) out.append(QJsonObject{{"Number", n}, {"DisplayNumber", n}, {"Label", QString(QStringLiteral("L-") + n)}});
    return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

// The cache is a singleton, so it is cleared on both sides of a test; otherwise call history kept
// by one test would decide whether the next one sends a request.
class ContactDetailsViewTest : public ContactsFixture {
protected:
    void SetUp() override {
        ContactsFixture::SetUp();
        Cache::Instance().ClearCache();
        book.authorisation = support::FakeAddressBook::Authorisation::Granted;
    }
    void TearDown() override {
        Cache::Instance().ClearCache();
        ContactsFixture::TearDown();
    }
    // Opens the card as a row of another tab would; the row's contact dies with the row.
    ContactDetailsView* openCard(ContactSummary* row, NotificationViewNavigator* returnTab = nullptr) {
        main->LoadTabView(main->tabContacts(), platform::ViewClass::of<ContactDetailsView>(), QVariant::fromValue(row), 0, returnTab);
        settle();
        // Deleting the row here proves that the card works from a copy of its own. Callers must
        // pass a heap object and not use it afterwards.
        delete row;
        settle();
        // Null when something other than a card is in front, which is why callers assert on it.
        return qobject_cast<ContactDetailsView*>(active());
    }
    // Looks at the widget's own hidden flag. isVisible() would also be false for a button whose
    // parent or window is not on screen.
    static bool shown(QWidget* w) { return !w->isHidden(); }
    static QStringList numberTexts(ContactDetailsView* card) {
        QStringList out;
        for (const QVariant& v : card->numbers()->toList()) out.append(v.value<ContactNumber*>()->Number());
        return out;
    }
    support::FakeAddressBook book;
};

TEST_F(ContactDetailsViewTest, AColleagueShowsTheFullerDetailsItsCallsAndChat) {
    const QString id = company->colleagueIds().at(1);
    // "Row name" differs from the name the server holds, so the wait below can tell when the
    // fuller details have replaced the row's.
    ContactDetailsView* card = openCard(contactFrom(QStringLiteral(R"({"ID":"%1","Name":"Row name","Type":6})").arg(id)));
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(waitFor([&] { return card->contact()->Name() == company->colleagueName(id) && shown(card->btnChat()); }));
    EXPECT_EQ(requestsTo(QStringLiteral("user/%1/contactdetails").arg(id)), 1);
    EXPECT_TRUE(shown(card->btnCall()));
    EXPECT_TRUE(shown(card->btnEmail()));
    EXPECT_FALSE(shown(card->btnEdit()));
    EXPECT_FALSE(shown(card->btnAdd()));
    EXPECT_TRUE(shown(card->btnToggleFavourites()));
    EXPECT_FALSE(shown(card->biNumbers()));
    EXPECT_EQ(card->numbers()->length(), int(card->contact()->Numbers().size()));
    // No cache entry: page 1 is asked for.
    ASSERT_TRUE(waitFor([&] { return !shown(card->biActivity()); }));
    // The history asked for is the signed-in user's, not the colleague's; the card then picks out
    // the calls that belong to the contact.
    EXPECT_EQ(server->requestsTo(QStringLiteral("user/%1/callhistory").arg(User::CurrentUser()->ID())).size(), 1);
    for (const QVariant& v : card->contactCallHistory()->toList())
        EXPECT_EQ(v.value<CallSummary*>()->UserID().toLower(), id.toLower());

    // The panels switch.
    card->panelSwitch()->tapButton(1);
    EXPECT_TRUE(shown(card->pnlActivity()));
    EXPECT_FALSE(shown(card->pnlNumbers()));

    // E-mail goes to the platform's opener as one mailto: address.
    click(card->btnEmail());
    ASSERT_EQ(platform::net::UrlOpener::opened().size(), 1);
    EXPECT_EQ(platform::net::UrlOpener::opened().last().scheme(), QStringLiteral("mailto"));
    // The path is fully decoded so that percent-encoding does not matter in the comparison with
    // the plain address.
    EXPECT_EQ(platform::net::UrlOpener::opened().last().path(QUrl::FullyDecoded), card->contact()->Email());

    // Call and a number row both dial.
    click(card->btnCall());
    ASSERT_EQ(dialler.calls.size(), 1);
    const QVariant number = card->numbers()->getItemAt(0);
    // The row's command is dispatched on the list directly, with the number as its item data, in
    // place of a tap on a renderer.
    card->listNumbers()->dispatchEvent(ListItemCommandEvent(QStringLiteral("select"), true, true, number, 0));
    ASSERT_EQ(dialler.calls.size(), 2);
    // Compares pointers: the dialler must be given the very number object of the row.
    EXPECT_EQ(dialler.calls.last().number, number.value<ContactNumber*>());

    // Chat opens the conversation on the chat tab.
    click(card->btnChat());
    settle();
    EXPECT_EQ(selected(), Main::TAB_CHAT);
    EXPECT_TRUE(activeIs<ChatConversationView>());
    ASSERT_NE(active()->data().value<ContactSummary*>(), nullptr);
    EXPECT_EQ(active()->data().value<ContactSummary*>()->ID(), id);
}

TEST_F(ContactDetailsViewTest, ThePartyOfACallOffersCallAndAddAndListsItsCallsFromTheCache) {
    // The history's page 1 in the cache: no request goes out.
    QVariantList page;
    for (const char* n : {"01632960555", "0999", "01632960555"}) {
        // Owned by main, so the calls in the cache outlive the card that reads them.
        auto* call = new CallSummary(main.get());
        call->setStoreNumber(QString::fromLatin1(n));
        page.append(QVariant::fromValue(call));
    }
    Cache::Instance().Add(Cache::KEY_CALL_HISTORY, page);
    ContactDetailsView* card = openCard(contactFrom(QStringLiteral(R"({"Name":"01632960555","Type":0,"Numbers":%1})")
                                                        .arg(numbersJson({QStringLiteral("01632960555")}))));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(shown(card->btnCall()));
    EXPECT_TRUE(shown(card->btnAdd()));
    EXPECT_FALSE(shown(card->btnChat()));
    EXPECT_FALSE(shown(card->btnEmail()));
    EXPECT_FALSE(shown(card->btnEdit()));
    EXPECT_FALSE(shown(card->btnToggleFavourites()));
    // Two of the three cached calls have the contact's number. The one from 0999 is left out, and
    // the repeated number still counts as two calls.
    EXPECT_EQ(card->contactCallHistory()->length(), 2);
    EXPECT_EQ(requestsTo(QStringLiteral("user/%1/callhistory").arg(User::CurrentUser()->ID())), 0);
    EXPECT_FALSE(shown(card->biActivity()));

    click(card->btnAdd());
    settle();
    auto* editor = qobject_cast<EditContactView*>(active());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->title(), platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("AddContact_Title")));
}

TEST_F(ContactDetailsViewTest, ADirectoryContactIsEditableOnlyInADirectoryTheUserMayChange) {
    struct Case {
        const char* directory;
        bool editable;
    };
    // Only the first directory may be changed. The other two must hide Edit, and Add stays hidden
    // in all three, as the contact already has a directory.
    for (const Case& c : {Case{"dir-personal", true}, Case{"dir-company", false}, Case{"dir-nowhere", false}}) {
        ContactDetailsView* card = openCard(contactFrom(QStringLiteral(R"({"ID":"1","Name":"Northwind","Type":8,"DirectoryID":"%1","Numbers":%2})")
                                                            .arg(QString::fromLatin1(c.directory), numbersJson({QStringLiteral("01632960555")}))));
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(shown(card->btnEdit()), c.editable) << c.directory;
        EXPECT_FALSE(shown(card->btnAdd()));
        // Takes the card off the tab so that the next round does not stack a new one on top of it.
        main->PopViewFromActiveTab(0);
        settle();
    }
    ContactDetailsView* card = openCard(contactFrom(QStringLiteral(R"({"ID":"1","Name":"Northwind","Type":8,"DirectoryID":"dir-personal"})")));
    click(card->btnEdit());
    settle();
    auto* editor = qobject_cast<EditContactView*>(active());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->data().toInt(), 1);
}

TEST_F(ContactDetailsViewTest, AnAddressBookEntryShowsTheAddressBooksRecordEachNumberOnce) {
    support::FakeAddressBook::Entry entry = support::FakeAddressBook::entry(42, QStringLiteral("Ana"), QStringLiteral("Whitby"));
    // Fifty numbers, many the same number written alike.
    for (int i = 0; i < 50; ++i) entry.phoneNumbers.append({QStringLiteral("0770090%1").arg(i % 7), QStringLiteral("label %1").arg(i)});
    // The count is a field of its own and has to agree with the numbers appended above.
    entry.numPhoneNumbers = 50;
    book.entries.append(entry);
    ContactDetailsView* card = openCard(contactFrom(QStringLiteral(R"({"ID":"42","Name":"Stale","Type":14})")));
    ASSERT_NE(card, nullptr);
    // The card first shows the row's data; a changed name marks the arrival of the address book's
    // record.
    ASSERT_TRUE(waitFor([&] { return card->contact()->Name() != QStringLiteral("Stale"); }));
    ASSERT_EQ(book.lookups.size(), 1);
    EXPECT_TRUE(book.lookups.first().second) << "with its picture";
    EXPECT_EQ(card->contact()->Name(), QStringLiteral("Ana Whitby"));
    // The row named no directory, so this id was filled in along the way.
    EXPECT_EQ(card->contact()->DirectoryID(), Constants::LOCAL_DIRECTORY_ID);
    EXPECT_EQ(card->numbers()->length(), 7);
    EXPECT_EQ(card->numbers()->getItemAt(0).value<ContactNumber*>()->Label(), QStringLiteral("label 0"));
    EXPECT_TRUE(shown(card->btnCall()));
    EXPECT_FALSE(shown(card->btnChat()));
    EXPECT_TRUE(shown(card->btnToggleFavourites()));

    // An entry the address book no longer has shows as the row had it.
    book.entries.clear();
    main->PopViewFromActiveTab(0);
    settle();
    card = openCard(contactFrom(QStringLiteral(R"({"ID":"42","Name":"Gone","Type":14})")));
    ASSERT_NE(card, nullptr);
    // Lookups add up over both cards, hence 2. The favourites button is awaited too, as it shows
    // even for an entry that was not found.
    ASSERT_TRUE(waitFor([&] { return book.lookups.size() == 2 && !card->btnToggleFavourites()->isHidden(); }));
    EXPECT_EQ(card->contact()->Name(), QStringLiteral("Gone"));
    EXPECT_EQ(card->numbers()->length(), 0);
    EXPECT_FALSE(shown(card->btnCall()));
}

TEST_F(ContactDetailsViewTest, TheFavouritesToggleChangesTheServersFavouritesAndTheUser) {
    const QString id = company->colleagueIds().at(2);
    ContactDetailsView* card = openCard(contactFrom(QStringLiteral(R"({"ID":"%1","Name":"x","Type":6})").arg(id)));
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(waitFor([&] { return shown(card->btnToggleFavourites()); }));
    // Read from the card rather than assumed, so the test holds whichever way the demo data
    // starts.
    const bool was = card->contact()->IsInFavourites();
    click(card->btnToggleFavourites());
    // The toggle is off while its request is under way, which keeps a second tap from sending
    // another change.
    EXPECT_FALSE(card->btnToggleFavourites()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return card->btnToggleFavourites()->isEnabled(); }));
    EXPECT_EQ(card->contact()->IsInFavourites(), !was);
    // The server's favourites directory, which the homepage shows, has changed with it.
    qsvsim::RecordedRequest read;
    // The request is filled in by hand and put to the simulated company directly, so the check
    // sees the server's own state and not what the app believes.
    read.method = read.verb = QStringLiteral("GET");
    read.path = read.target = QStringLiteral("directory/dir-favourites/items");
    read.headers.insert(QStringLiteral("Authorization"), QStringLiteral("Basic ") + QString::fromLatin1(QByteArray("demo:demo").toBase64()));
    EXPECT_EQ(QString::fromUtf8(company->answer(read).body).contains(id), !was);

    // A refused change leaves the toggle off.
    qsvsim::Fault refused;
    // Both directions get the fault because the next tap may add or remove, depending on how the
    // contact started: if was is false it is now a favourite and the tap removes it.
    refused.status = 500;
    server->setFault(QStringLiteral("AddToDirectory"), refused);
    server->setFault(QStringLiteral("RemoveFromDirectory"), refused);
    click(card->btnToggleFavourites());
    // One request came from the successful change and one from the refused one.
    ASSERT_TRUE(waitFor([&] { return requestsTo(QStringLiteral("directory/dir-favourites/items")) >= 2; }));
    // The request is recorded before its reply has been handled, so time is allowed for the
    // failure to reach the card.
    QTest::qWait(200);
    settle();
    EXPECT_FALSE(card->btnToggleFavourites()->isEnabled());
    // Still the value after the first change: a refusal must not flip it.
    EXPECT_EQ(card->contact()->IsInFavourites(), !was);
}

TEST_F(ContactDetailsViewTest, BackReturnsToTheTabTheCardWasOpenedFrom) {
    main->MoveToTab(main->tabHistory());
    settle();
    // The card lives on the contacts tab although it was opened from the history; the return tab
    // passed here is what Back follows.
    ContactDetailsView* card = openCard(contactFrom(QStringLiteral(R"({"Name":"x","Type":0})")), main->tabHistory());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(selected(), Main::TAB_CONTACTS);
    click(card->btnBack());
    settle();
    EXPECT_EQ(selected(), Main::TAB_HISTORY);

    main->MoveToTab(main->tabContacts());
    settle();
    // Here the return tab is the card's own tab, so Back has to remove the card and stay where it
    // is.
    card = openCard(contactFrom(QStringLiteral(R"({"Name":"y","Type":0})")), main->tabContacts());
    ASSERT_NE(card, nullptr);
    click(card->btnBack());
    settle();
    EXPECT_FALSE(activeIs<ContactDetailsView>());
    EXPECT_EQ(selected(), Main::TAB_CONTACTS);
}

TEST(ContactCardRules, DistinctNumbersMatchingAndMailto) {
    std::unique_ptr<ContactSummary> c(ContactSummary::FromJSON(QStringLiteral(R"({"Type":8,"Numbers":%1})")
                                                                   .arg(numbersJson({"1", "2", "1", "3", "2"}))));
    // Numbers 1, 2, 1, 3, 2 go in and 1, 2, 3 come out: the first of equal numbers is kept and the
    // order is preserved.
    QStringList kept;
    for (ContactNumber* n : ContactDetailsView::distinctNumbers(c.get())) kept.append(n->Number() + n->Label());
    EXPECT_EQ(kept, (QStringList{"1L-1", "2L-2", "3L-3"}));

    // A user matches by user id in any case; others by stored number exactly; no numbers, nothing.
    CallSummary a, b, d;
    a.setUserID(QStringLiteral("ABC"));
    b.setStoreNumber(QStringLiteral("2"));
    d.setStoreNumber(QStringLiteral(" 2"));
    // The variants hold pointers to the locals above, so they must not be used beyond this test.
    // Comparing them compares the pointers.
    const QVariantList records{QVariant::fromValue(&a), QVariant::fromValue(&b), QVariant::fromValue(&d)};
    ContactSummary user;
    user.setType(6);
    user.setID(QStringLiteral("abc"));
    // "abc" finds the call of user "ABC".
    EXPECT_EQ(ContactDetailsView::matchActivity(records, &user), QVariantList{records.at(0)});
    // This contact has the numbers 1, 2 and 3. The call stored as "2" matches; " 2" with its
    // leading space does not.
    EXPECT_EQ(ContactDetailsView::matchActivity(records, c.get()), QVariantList{records.at(1)});
    ContactSummary empty;
    EXPECT_TRUE(ContactDetailsView::matchActivity(records, &empty).isEmpty());
    EXPECT_TRUE(ContactDetailsView::matchActivity({}, &user).isEmpty());

    // Names and addresses with spaces, quotes and other scripts stay one address.
    for (const QString& email : {QStringLiteral("ana.whitby@example.test"), QStringLiteral("\"Ana W\"@example.test"),
                                 QStringLiteral("zoë.ñandú@例え.test"), QStringLiteral("a&b?c=d@example.test")}) {
        const QUrl url = ContactDetailsView::mailtoUrl(email);
        EXPECT_TRUE(url.isValid()) << email.toStdString();
        EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
        EXPECT_EQ(url.path(QUrl::FullyDecoded), email);
        // An unescaped "?" in the last address would start a query and cut the address short at
        // "a&b".
        EXPECT_FALSE(url.hasQuery()) << email.toStdString();
        // Writes the address out encoded and parses it again, as happens when a link is handed on
        // as text.
        EXPECT_EQ(QUrl(url.toString(QUrl::FullyEncoded)).path(QUrl::FullyDecoded), email);
    }
}

} // namespace
