// The contacts tab and the contact search against the simulator's demo company: the directories,
// the filter, a call from a row, the search's pause and its replies, and the screens made anew by
// their navigator with their view models.
#include "ContactsFixture.h"

#include "Constants.h"
#include "components/Icons.h"
#include "components/ListItemCommandEvent.h"
#include "components/Menu.h"
#include "components/MenuItemEvent.h"
#include "components/PullDownList.h"
#include "dto/ContactSummary.h"
#include "dto/DirectorySummary.h"
#include "platform/storage/ApplicationStore.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/List.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "support/FakeAddressBook.h"
#include "viewModels/ContactsViewData.h"
#include "viewModels/SearchViewData.h"
#include "views/ContactDetailsView.h"
#include "views/ContactsView.h"
#include "views/EditContactView.h"
#include "views/SearchResultsView.h"
#include "support/ScreenActions.h"

#include <QLineEdit>

namespace {

using support::text;

// Exercises the contacts list and the contact search by raising the events their controls would
// send, then checks the view models, the visible messages and the requests the simulated server
// recorded. Delays inside the screens pass only through advance, while replies arrive in real time
// and are awaited with waitFor; a check made too early would see the state before the reply.
// Request counts mean something only from the last clearRequests, so tests clear them just before
// the step they measure. Several tests replace the main window to imitate a restart, with the
// server and the sign-in left as they are.
QStringList names(platform::ArrayCollection* list) {
    QStringList out;
    for (const QVariant& v : list->toList())
        if (auto* c = v.value<ContactSummary*>()) out.append(c->Name());
    return out;
}

class ContactsViewTest : public ContactsFixture {
protected:
    // Gives null when another view is active. The wait's outcome is not passed on, so a test that
    // depends on a filled list has to check the length itself.
    ContactsView* openContacts() {
        main->MoveToTab(main->tabContacts());
        settle();
        advance(ContactsView::ACTIVATION_DELAY_MS);
        auto* view = qobject_cast<ContactsView*>(active());
        if (view) waitFor([view] { return view->viewModel() && view->viewModel()->contactsList()->length() > 0; });
        return view;
    }
    // Chooses a directory by sending the event of a menu selection, without opening the menu. The
    // index counts within directoryList, so it shifts when a directory is added or the address
    // book appears.
    static void pick(ContactsView* view, int index) {
        platform::ArrayCollection* menu = view->viewModel()->directoryList();
        view->menuDirectories()->dispatchEvent(MenuItemEvent(MenuItemEvent::ITEM_SELECTED, false, false, index, menu->getItemAt(index)));
    }
    static QStringList menuNames(ContactsView* view) {
        QStringList out;
        // The pointer is used unchecked: an item that is no DirectorySummary would crash the test
        // here.
        for (const QVariant& v : view->viewModel()->directoryList()->toList()) out.append(v.value<DirectorySummary*>()->Name());
        return out;
    }
    SearchResultsView* openSearch() {
        main->LoadView(platform::ViewClass::of<SearchResultsView>(), {}, 0);
        settle();
        return qobject_cast<SearchResultsView*>(active());
    }
    static void type(SearchResultsView* view, const QString& text) {
        view->txtSearch()->setText(text);
        // Qt's setText does not emit textEdited, so the signal that stands for typing is sent by
        // hand. The contacts filter differs: its tests call setText alone and the list follows.
        Q_EMIT view->txtSearch()->textEdited(text);
    }
};

TEST_F(ContactsViewTest, EveryDirectoryOfTheDemoUserIsChosenAndKeptAcrossARestart) {
    ContactsView* view = openContacts();
    ASSERT_NE(view, nullptr);
    // The demo user's business unit is no menu entry: a first start shows all users.
    EXPECT_EQ(view->viewModel()->directoryID(), Constants::SITE_DIRECTORY_ID);
    // signIn cleared the record at the end of set-up, so the one request counted here is the tab's
    // own first load.
    EXPECT_EQ(requestsTo(QStringLiteral("users")), 1);
    // The order matters to the picks below: index 1 is the company directory, 2 the favourites and
    // 3 the personal contacts.
    EXPECT_EQ(menuNames(view), (QStringList{text("AllUsers"), QStringLiteral("Harbourside"), text("Favourites"), text("PersonalContacts")}));
    EXPECT_EQ(ContactsView::getDirectoryIcon(view->viewModel()->directoryList()->getItemAt(0)), Icons::Office_36);
    EXPECT_EQ(ContactsView::getDirectoryIcon(view->viewModel()->directoryList()->getItemAt(2)), Icons::Star_Outline_Grey_36);
    EXPECT_EQ(ContactsView::getDirectoryIcon(QVariant(QStringLiteral("x"))), QString());
    // Sorted by name as the language orders names.
    QStringList shown = names(view->viewModel()->contactsList());
    QStringList sorted = shown;
    // A plain comparison of strings goes by code unit and would put an accented capital such as É
    // after Z; the locale's order keeps it among the E names.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
    EXPECT_EQ(shown, sorted);

    // Lined up with the menu, so that paths.at(i) is the request expected for entry i. Entry 0
    // only holds the place: the loop starts at 1 because all users are already showing.
    const QStringList paths{QStringLiteral("users"), QStringLiteral("directory/dir-company/items"),
                            QStringLiteral("directory/dir-favourites/items"), QStringLiteral("directory/dir-personal/items")};
    for (int i = 1; i < 4; ++i) {
        server->clearRequests();
        pick(view, i);
        ASSERT_TRUE(waitFor([&] { return requestsTo(paths.at(i)) == 1 && view->viewModel()->contactsList()->length() > 0; })) << i;
        EXPECT_EQ(view->viewModel()->directoryID(), view->viewModel()->directoryList()->getItemAt(i).value<DirectorySummary*>()->ID());
    }
    // The loop ended on index 3, so these are the personal contacts.
    EXPECT_TRUE(names(view->viewModel()->contactsList()).contains(QStringLiteral("Northwind Supplies")));

    // Leaving the tab stores the choice; the next start opens it.
    main->MoveToTab(main->tabHomepage());
    settle();
    EXPECT_EQ(main->persistenceManager().getProperty(ContactsView::CURRENT_DIRECTORY).toString(), QStringLiteral("dir-personal"));
    // The old window is destroyed in a step of its own, because assigning the result of
    // make_unique directly would build the new one while the old still exists. The fixture's
    // session and user stay, so there is no second sign-in.
    main.reset();
    main = std::make_unique<Main>();
    main->show();
    settle();
    server->clearRequests();
    view = openContacts();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->viewModel()->directoryID(), QStringLiteral("dir-personal"));
    EXPECT_EQ(view->menuDirectories()->selectedIndex(), 3);
    EXPECT_EQ(requestsTo(QStringLiteral("directory/dir-personal/items")), 1);
    // No request for all users shows that the stored directory is opened at once, not after a
    // first load of the default one.
    EXPECT_EQ(requestsTo(QStringLiteral("users")), 0);
}

TEST_F(ContactsViewTest, AStoredDirectoryThatIsGoneOrTheEmptyGuidFallsBackToAllUsers) {
    // The last value is the ID the address book's directory has when there is one. No address book
    // exists in this test, so it is as absent from the menu as the made-up ID.
    for (const QString& stored : {QStringLiteral("dir-gone"), ContactsView::EMPTY_GUID, Constants::LOCAL_DIRECTORY_ID}) {
        main->persistenceManager().setProperty(ContactsView::CURRENT_DIRECTORY, stored);
        // Saved before the window is destroyed, so that the next one finds the value in the store
        // when it starts.
        main->persistenceManager().save();
        main.reset();
        main = std::make_unique<Main>();
        main->show();
        settle();
        ContactsView* view = openContacts();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->viewModel()->directoryID(), Constants::SITE_DIRECTORY_ID) << stored.toStdString();
    }
}

TEST_F(ContactsViewTest, AReplyForADirectoryTheUserHasLeftIsDropped) {
    ContactsView* view = openContacts();
    ASSERT_NE(view, nullptr);
    qsvsim::Fault slow;
    // The server holds the reply back in real time, so the test later waits 900 ms with qWait to
    // outlast these 600 ms; advance would not do.
    slow.delayMs = 600;
    server->setFault(QStringLiteral("GetAllUserItems"), slow);
    server->clearRequests();
    view->listContacts()->dispatchEvent(platform::Event(PullDownList::DATA_REFRESH));  // all users again, slowly
    pick(view, 3);                                                                      // then the personal contacts
    // The count of one shows that the slow request did reach the server, so its reply is still to
    // come when the personal contacts are chosen.
    ASSERT_TRUE(waitFor([&] { return requestsTo(QStringLiteral("users")) == 1 && view->viewModel()->contactsList()->length() > 0; }));
    // Let the slow reply arrive too.
    QTest::qWait(900);
    settle();
    EXPECT_EQ(view->viewModel()->directoryID(), QStringLiteral("dir-personal"));
    // Four is the size of the personal directory, while all users number more than ten, so the
    // count tells which reply filled the list.
    EXPECT_EQ(names(view->viewModel()->contactsList()).size(), 4);
    EXPECT_TRUE(names(view->viewModel()->contactsList()).contains(QStringLiteral("Jamie Calloway")));
}

TEST_F(ContactsViewTest, TheFilterMatchesNamesAsTextIgnoringCaseAndSurvivesADirectoryChange) {
    ContactsView* view = openContacts();
    ASSERT_NE(view, nullptr);
    // The same collection serves the whole test, through filtering and a change of directory. Its
    // length counts the entries that pass the filter, while source holds them unfiltered.
    platform::ArrayCollection* list = view->viewModel()->contactsList();
    const int all = list->length();
    ASSERT_GT(all, 10);
    const QString someone = names(list).at(3);
    // Takes four characters from inside the name and changes their case: Jamie Calloway would give
    // AMIE. A filter that matched only beginnings, or minded case, would lose the entry.
    view->txtFilter()->setText(someone.mid(1, 4).toUpper());
    EXPECT_GE(list->length(), 1);
    EXPECT_LT(list->length(), all);
    for (const QString& n : names(list)) EXPECT_TRUE(n.contains(someone.mid(1, 4), Qt::CaseInsensitive)) << n.toStdString();
    // Characters of patterns and queries are plain text here.
    for (const QString& odd : {QStringLiteral(".*"), QStringLiteral("' OR 1=1 --"), QStringLiteral("[a-z]+"),
                               QStringLiteral("\U0001F600"), QString(10000, QLatin1Char('a'))}) {
        // Taken as a pattern, .* would match each name, so an empty list is the proof of plain
        // text matching. The failure message is cut to 20 characters because the last text has
        // 10,000.
        view->txtFilter()->setText(odd);
        EXPECT_EQ(list->length(), 0) << odd.left(20).toStdString();
    }
    view->txtFilter()->setText(QString());
    EXPECT_EQ(list->length(), all);

    view->txtFilter()->setText(QStringLiteral("calloway"));
    pick(view, 3);
    // Arrival is judged by source, which grows to four whatever the filter says; the filtered
    // length would be only one.
    ASSERT_TRUE(waitFor([&] { return view->viewModel()->directoryID() == QStringLiteral("dir-personal") && list->source().size() == 4; }));
    EXPECT_EQ(names(list), QStringList{QStringLiteral("Jamie Calloway")});

    // An empty filter text lets named contacts through, as the full list above shows, yet a value
    // without a contact and a contact without a name are still refused.
    EXPECT_FALSE(ContactsView::filterContact(QVariant(), QString()));
    ContactSummary nameless;
    EXPECT_FALSE(ContactsView::filterContact(QVariant::fromValue(&nameless), QString()));
}

TEST_F(ContactsViewTest, ARowsCallCommandCallsThatContact) {
    ContactsView* view = openContacts();
    ASSERT_NE(view, nullptr);
    const QVariant first = view->viewModel()->contactsList()->getItemAt(0);
    view->listContacts()->lbItems()->dispatchEvent(ListItemCommandEvent(QStringLiteral("call"), true, false, first, 0));
    ASSERT_EQ(dialler.calls.size(), 1);
    // Compares pointers: the dialler has to receive the very object of the row, not another with
    // the same ID.
    EXPECT_EQ(dialler.calls.first().contact, first.value<ContactSummary*>());
    // A command without a contact is ignored.
    view->listContacts()->lbItems()->dispatchEvent(ListItemCommandEvent(QStringLiteral("call"), true, false, QVariant(), 0));
    EXPECT_EQ(dialler.calls.size(), 1);
}

TEST_F(ContactsViewTest, FavouritesFromRowCommandsReloadTheDirectory) {
    ContactsView* view = openContacts();
    ASSERT_NE(view, nullptr);
    ContactSummary* someone = nullptr;
    for (const QVariant& v : view->viewModel()->contactsList()->toList())
        if (auto* c = v.value<ContactSummary*>(); c && !c->IsInFavourites()) someone = c;
    ASSERT_NE(someone, nullptr);
    // Copied before the command, because the reload may replace the contact objects. From here on
    // the contact is looked up by ID and the old pointer is left alone.
    const QString id = someone->ID();
    server->clearRequests();
    view->listContacts()->lbItems()->dispatchEvent(ListItemCommandEvent(QStringLiteral("add"), true, false, QVariant::fromValue(someone), 0));
    // All users are on show, so the reload after the command is a request for users.
    ASSERT_TRUE(waitFor([&] { return requestsTo(QStringLiteral("users")) == 1 && view->viewModel()->contactsList()->length() > 0; }));
    // Stays false also when the contact is missing from the reloaded list, so the check below
    // covers both cases.
    bool marked = false;
    for (const QVariant& v : view->viewModel()->contactsList()->toList())
        if (auto* c = v.value<ContactSummary*>(); c && c->ID() == id) marked = c->IsInFavourites();
    EXPECT_TRUE(marked);
}

TEST_F(ContactsViewTest, TheNavigatorMakesTheTabAnewWithItsViewModelAndScrollPosition) {
    // Large enough to scroll well down the list and to be told apart from the seeded directories
    // by its length.
    company->addGeneratedDirectory(QStringLiteral("dir-large"), QStringLiteral("Suppliers"), 400);
    main->RefreshUser();
    // The earlier user stays current until the refreshed one arrives; the fourth directory is the
    // one just added. Opening the tab sooner could build the menu without it.
    ASSERT_TRUE(waitFor([] { return User::CurrentUser()->Directories().size() == 4; }));
    ContactsView* view = openContacts();
    ASSERT_NE(view, nullptr);
    // The added directory is the last entry, since there is no address book in this test to come
    // after it.
    pick(view, int(view->viewModel()->directoryList()->length()) - 1);
    ASSERT_TRUE(waitFor([&] { return view->viewModel()->contactsList()->length() > 300; }));
    // Kept for comparison after the view is made anew: the view is replaced, but its model has to
    // be the same object.
    ContactsViewData* model = view->viewModel();
    view->listContacts()->setScrollY(1500);
    settle();
    // Read back instead of assuming 1500, as the list may settle on another position; the restored
    // view is compared with what was really reached.
    const int scrolled = view->listContacts()->scrollY();
    ASSERT_GT(scrolled, 0);
    // A tap on a row opens the card over the list; Back comes to the list as it was.
    main->LoadTabView(main->tabContacts(), platform::ViewClass::of<ContactDetailsView>(), model->contactsList()->getItemAt(10), 0);
    settle();
    ASSERT_TRUE(activeIs<ContactDetailsView>());
    main->PopViewFromActiveTab(1);
    advance(500);  // the transition, then the activation's pause
    advance(ContactsView::ACTIVATION_DELAY_MS);
    auto* again = qobject_cast<ContactsView*>(active());
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, view);
    EXPECT_EQ(again->viewModel(), model);
    EXPECT_EQ(model->directoryID(), QStringLiteral("dir-large"));
    // The position is compared only once the entries are there again, since a short list could not
    // be scrolled that far.
    ASSERT_TRUE(waitFor([&] { return model->contactsList()->length() > 300; }));
    settle();
    EXPECT_EQ(again->listContacts()->scrollY(), scrolled);
}

TEST_F(ContactsViewTest, ASearchTypedInOneGoSendsOneRequestAfterThePause) {
    openContacts();
    SearchResultsView* view = openSearch();
    ASSERT_NE(view, nullptr);
    server->clearRequests();
    const QString word = QStringLiteral("an");
    type(view, QStringLiteral("a"));
    advance(300);
    type(view, word);
    // Shows that the second text starts the pause again. Counted from the first text, the pause
    // would have ended 300 ms earlier, and a request would already be out by now.
    advance(SearchResultsView::SEARCH_DELAY_MS - 1);
    EXPECT_EQ(requestsTo(QStringLiteral("directory/contacts")), 0);
    advance(1);
    ASSERT_TRUE(waitFor([&] { return view->viewModel()->searchResults()->length() > 0; }));
    // The count includes both texts, so a single request also shows that the lone first letter was
    // not searched for.
    const QList<qsvsim::RecordedRequest> sent = server->requestsTo(QStringLiteral("directory/contacts"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().queryValue(QStringLiteral("search")), word);
    EXPECT_EQ(sent.first().queryValue(QStringLiteral("maxrecords")), QStringLiteral("100"));
    // The message is put away by giving it no height, which is why both this check and the one for
    // an empty result look at the height.
    EXPECT_EQ(view->lblSearchMessage()->height(), 0);
    for (const QString& n : names(view->viewModel()->searchResults())) EXPECT_TRUE(n.contains(word, Qt::CaseInsensitive));
    // A favourite shows as one whatever the server says.
    QSet<QString> favourites;
    // The user's own favourites are the reference here, and results are matched to them by ID
    // because they are separate objects.
    for (const ContactSummary* f : User::CurrentUser()->Favourites()) favourites.insert(f->ID());
    for (const QVariant& v : view->viewModel()->searchResults()->toList()) {
        auto* c = v.value<ContactSummary*>();
        if (favourites.contains(c->ID())) {
            EXPECT_TRUE(c->IsInFavourites()) << c->Name().toStdString();
        }
    }

    // Nothing matches: the message says so.
    type(view, QStringLiteral("zzzq' OR 1=1 --"));
    advance(SearchResultsView::SEARCH_DELAY_MS);
    ASSERT_TRUE(waitFor([&] { return view->lblSearchMessage()->text() == text("NoResults"); }));
    EXPECT_GT(view->lblSearchMessage()->height(), 0);
    // Emptied: no results, nothing sent.
    server->clearRequests();
    type(view, QString());
    advance(SearchResultsView::SEARCH_DELAY_MS);
    // Checked without waiting for a reply, since clearing the text is handled on the client once
    // the pause is over.
    EXPECT_EQ(view->viewModel()->searchResults()->length(), 0);
    EXPECT_EQ(requestsTo(QStringLiteral("directory/contacts")), 0);
}

TEST_F(ContactsViewTest, AReplyToAnEarlierSearchTextIsDropped) {
    SearchResultsView* view = openSearch();
    ASSERT_NE(view, nullptr);
    qsvsim::Fault slow;
    slow.delayMs = 500;
    server->setFault(QStringLiteral("SearchContacts"), slow);
    type(view, QStringLiteral("a"));
    advance(SearchResultsView::SEARCH_DELAY_MS);
    server->clearFault(QStringLiteral("SearchContacts"));
    type(view, QStringLiteral("Northwind"));
    advance(SearchResultsView::SEARCH_DELAY_MS);
    ASSERT_TRUE(waitFor([&] { return view->viewModel()->searchResults()->length() > 0; }));
    // Longer in real time than the fault's 500 ms, so a held-back reply to the first text would
    // have had time to arrive and spoil the list.
    QTest::qWait(800);
    settle();
    EXPECT_EQ(names(view->viewModel()->searchResults()), QStringList{QStringLiteral("Northwind Supplies")});
}

TEST_F(ContactsViewTest, TheSearchMadeAnewComesBackWithItsTextResultsAndNoNewRequest) {
    // Starts from the home tab, so that the search, and later the editor over it, are stacked on
    // that tab.
    main->MoveToTab(main->tabHomepage());
    settle();
    SearchResultsView* view = openSearch();
    ASSERT_NE(view, nullptr);
    type(view, QStringLiteral("e"));
    advance(SearchResultsView::SEARCH_DELAY_MS);
    ASSERT_TRUE(waitFor([&] { return view->viewModel()->searchResults()->length() > 3; }));
    SearchViewData* model = view->viewModel();
    // Cleared after the results are in, so that the count at the end covers only what happens once
    // the search is covered and brought back.
    server->clearRequests();
    // Covered by another screen of its tab, the search is discarded and made again when it comes back.
    main->LoadView(platform::ViewClass::of<EditContactView>());
    advance(500);
    ASSERT_TRUE(activeIs<EditContactView>());
    main->PopViewFromActiveTab(0);
    settle();
    auto* again = qobject_cast<SearchResultsView*>(active());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->viewModel(), model);
    EXPECT_EQ(again->txtSearch()->text(), QStringLiteral("e"));
    // Putting the text back into the field must not count as typing. The full pause is then run
    // through to show that no search was merely waiting to be sent.
    EXPECT_FALSE(again->searchPending());
    advance(SearchResultsView::SEARCH_DELAY_MS);
    EXPECT_EQ(requestsTo(QStringLiteral("directory/contacts")), 0);
}

using Authorisation = support::FakeAddressBook::Authorisation;

TEST_F(ContactsViewTest, TheAddressBookIsADirectoryInEachAuthorisationState) {
    // Pairs the authorisation found when the directory is chosen with the one that a request for
    // access leads to, and says whether the contacts are to appear in the end.
    struct Case {
        Authorisation before;
        Authorisation afterRequest;
        bool shown;
    };
    for (const Case& c : {Case{Authorisation::Granted, Authorisation::Granted, true},
                          Case{Authorisation::NotDetermined, Authorisation::Granted, true},
                          Case{Authorisation::ShouldExplain, Authorisation::Granted, true},
                          Case{Authorisation::Denied, Authorisation::Denied, false}}) {
        support::FakeAddressBook book;
        book.authorisation = c.before;
        book.afterRequest = c.afterRequest;
        book.entries = {support::FakeAddressBook::entry(1, QStringLiteral("Zoë"), QStringLiteral("Ångström"), {QStringLiteral("07700900001")}),
                        support::FakeAddressBook::entry(2, QString(), QString(), {QStringLiteral("07700900002")}),
                        support::FakeAddressBook::entry(3, QStringLiteral("دانة"), QString(), {QStringLiteral("07700900003")})};
        // This entry has a number and an organisation but no name, so the list is expected to
        // leave it out and show two of the three.
        book.entries[1].organisationName = QStringLiteral("Only an organisation");
        ContactsView* view = openContacts();
        ASSERT_NE(view, nullptr);
        const QStringList menu = menuNames(view);
        // The entry is in the menu in each of these states, even when access is denied; the
        // refusal shows only after it is chosen.
        ASSERT_EQ(menu.last(), text("AndroidContacts"));
        EXPECT_EQ(ContactsView::getDirectoryIcon(view->viewModel()->directoryList()->getItemAt(int(menu.size()) - 1)), Icons::Mobile_36);
        pick(view, int(menu.size()) - 1);
        const bool asked = c.before != Authorisation::Granted;
        if (asked) {
            EXPECT_EQ(book.accessRequests, 1) << int(c.before);
            // Read straight after the choice, before the event loop has run. The denied message
            // stands while the request is open, even in the cases that end with access granted,
            // and has to be gone once the contacts are listed.
            EXPECT_EQ(view->gridError()->text(), text("DeviceContactsAccessDenied")) << int(c.before);
        }
        if (c.shown) {
            ASSERT_TRUE(waitFor([&] { return view->viewModel()->contactsList()->length() == 2; }));
            EXPECT_EQ(names(view->viewModel()->contactsList()), (QStringList{QStringLiteral("Zoë Ångström"), QStringLiteral("دانة")}));
            EXPECT_TRUE(view->gridError()->text().isEmpty());
            // A pull-down fetches it again.
            view->listContacts()->dispatchEvent(platform::Event(PullDownList::DATA_REFRESH));
            // Two fetches: one from choosing the directory, one from the pull-down. The length
            // alone would not do, as it was already two before the refresh.
            ASSERT_TRUE(waitFor([&] { return book.listFetches == 2 && view->viewModel()->contactsList()->length() == 2; }));
        } else {
            // There is no event to wait for when nothing should happen, so a short real pause
            // gives an unwanted fetch the chance to show itself.
            QTest::qWait(50);
            settle();
            EXPECT_EQ(book.listFetches, 0);
            EXPECT_EQ(view->gridError()->text(), text("DeviceContactsAccessDenied"));
        }
        // Kept across the tab's next showing.
        main->MoveToTab(main->tabHomepage());
        settle();
        EXPECT_EQ(main->persistenceManager().getProperty(ContactsView::CURRENT_DIRECTORY).toString(), Constants::LOCAL_DIRECTORY_ID);
        // Each case has to begin without a stored choice. Otherwise the next window would open on
        // the address book by itself, and the request for access would no longer come from the
        // pick.
        main->persistenceManager().setProperty(ContactsView::CURRENT_DIRECTORY, QString());
        main->persistenceManager().save();
        main.reset();
        main = std::make_unique<Main>();
        main->show();
        settle();
    }
}

TEST_F(ContactsViewTest, AnAddressBookThatFailsOrIsMissing) {
    {
        // The block ends the address book's life before the second half of the test, which needs a
        // start without one.
        support::FakeAddressBook book;
        book.authorisation = Authorisation::Granted;
        book.listError = QStringLiteral("the service went away");
        ContactsView* view = openContacts();
        ASSERT_NE(view, nullptr);
        pick(view, int(view->viewModel()->directoryList()->length()) - 1);
        ASSERT_TRUE(waitFor([&] { return view->gridError()->text() == text("DeviceContactsLoadError"); }));
        EXPECT_EQ(view->viewModel()->contactsList()->length(), 0);
        // A server directory chosen meanwhile no longer hears the book.
        pick(view, 0);
        ASSERT_TRUE(waitFor([&] { return view->viewModel()->contactsList()->length() > 0; }));
        EXPECT_TRUE(view->gridError()->text().isEmpty());
        // The tab is left while the book still exists, so that opening it below shows it afresh
        // and fills its menu without the book.
        main->MoveToTab(main->tabHomepage());
        settle();
    }
    // Without an address book there is no such entry.
    ContactsView* view = openContacts();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(menuNames(view).contains(text("AndroidContacts")));
}

TEST_F(ContactsViewTest, TheSearchListsTheServersEntriesThenTheMatchingAddressBookEntries) {
    support::FakeAddressBook book;
    book.authorisation = Authorisation::Granted;
    // Searching for AN should find Anja Phone whatever the case, pass over Bob Other, and cope
    // with an entry that has no name at all.
    book.entries = {support::FakeAddressBook::entry(1, QStringLiteral("Anja"), QStringLiteral("Phone")),
                    support::FakeAddressBook::entry(2, QStringLiteral("Bob"), QStringLiteral("Other")),
                    support::FakeAddressBook::entry(3, QString(), QString())};
    SearchResultsView* view = openSearch();
    ASSERT_NE(view, nullptr);
    type(view, QStringLiteral("AN"));
    advance(SearchResultsView::SEARCH_DELAY_MS);
    ASSERT_TRUE(waitFor([&] {
        // The server and the address book answer separately and in no fixed order. Anja Phone
        // together with at least one more name means that both have contributed.
        const QStringList n = names(view->viewModel()->searchResults());
        return n.contains(QStringLiteral("Anja Phone")) && n.size() > 1;
    }));
    const QStringList n = names(view->viewModel()->searchResults());
    // The book's entry has to come last even if its answer was the first to arrive.
    EXPECT_EQ(n.last(), QStringLiteral("Anja Phone"));
    EXPECT_FALSE(n.contains(QStringLiteral("Bob Other")));
    EXPECT_EQ(book.listFetches, 1);
    EXPECT_EQ(book.accessRequests, 0) << "the search never asks for access";
}

} // namespace
