/*
 * Checks the homepage from both ends: what its widgets show and which requests reach the simulated
 * server. Most tests queue a reply or change the company, dispatch USER_CHANGED or tap something,
 * then wait for a request count to rise or a widget to change. Favourites are followed in two
 * places that can differ, the rows on the page and the user's own list. The last fixture repeats
 * the device-contact case against a real address-book service and is skipped where that cannot
 * start. Queued replies are used up by later requests, so each must be queued before the step that
 * asks for it.
 */
#include "HomeFixture.h"

#include "ContactRenderer.h"
#include "components/CollapsingLabel.h"
#include "components/ConfigItem.h"
#include "components/ContactIcon.h"
#include "components/PullDownContainer.h"
#include "dto/ContactSummary.h"
#include "dto/DeviceAddressBook.h"
#include "dto/presence/PresenceProfile.h"
#include "platform/ane/kit/AddressBookEvent.h"
#include "platform/ane/kit/EdsAddressBook.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/Button.h"
#include "platform/ui/DataGroup.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Scroller.h"
#include "platform/ui/Viewport.h"
#include "platform/ui/Label.h"
#include "platform/ui/SkinnableContainer.h"
#include "support/FakeAddressBook.h"
#include "support/PrivateAddressBook.h"
#include "support/RecordingDialler.h"
#include "views/AlertPopup.h"
#include "views/HomepageViewData.h"
#include "views/ConfirmationPopup.h"
#include "views/ContactDetailsView.h"
#include "views/SearchResultsView.h"
#include "views/presence/ChooseProfile.h"
#include "views/settings/CallSettings.h"
#include "views/settings/SettingsView.h"
#include "views/settings/SoftphoneSettingsView.h"
#include "support/ScreenActions.h"

#include <QBuffer>
#include <QLineEdit>

using platform::ViewClass;

namespace {

using support::text;

// Names in the order of the collection, which is the order of the rows. A null collection gives an
// empty list; every item has to be a ContactSummary, as the cast is not checked.
QStringList shownNames(platform::ArrayCollection* items) {
    QStringList names;
    for (const QVariant& v : items ? items->toList() : QVariantList())
        names << qobject_cast<ContactSummary*>(v.value<QObject*>())->Name();
    return names;
}


class HomepageViewTest : public HomeFixture {
protected:
    // Null when the list has made no renderer for that row, since rows are created only as the
    // page needs them.
    ContactRenderer* row(int i) const { return dynamic_cast<ContactRenderer*>(home()->listFavourites()->rendererAt(i)); }
    // A running total since the server started, so tests take it before a step and compare
    // afterwards.
    int requests(const QString& path) const { return static_cast<int>(primary.requestsTo(path).size()); }
    // The page pulled down past its threshold and let go.
    void pullDown() {
        // No touch is simulated: the position is put at -150 scaled units, above the top of the
        // content, and the end of the gesture is then announced. Both are needed, as the refresh
        // starts on release.
        platform::Scroller* scroller = home()->pageScroller()->scrollContainer();
        scroller->viewport()->setVerticalScrollPosition(platform::DesignMetrics::px(-150));
        scroller->dispatchEvent(platform::Event(platform::Scroller::TOUCH_INTERACTION_END));
        settle();
    }
};

TEST_F(HomepageViewTest, TheDemoUsersHomepageShowsPhotoProfileMessageFavouritesInNameOrderAndCallMode) {
    HomepageView* h = home();
    EXPECT_EQ(h->title(), text("Homepage_Title"));
    EXPECT_EQ(h->lblUserFullname()->text(), QStringLiteral("Robin Calloway"));
    EXPECT_EQ(h->lblPresenceName()->text(), user()->Presence()->Name());
    EXPECT_FALSE(h->lblPresenceName()->text().isEmpty());
    EXPECT_TRUE(h->lblPresenceInfo()->isVisibleTo(h));
    const QString message = user()->PresenceTemporaryInfo();
    // A user without a message sees the invitation to add one, so both cases are accepted,
    // whichever the demo data holds.
    EXPECT_EQ(h->lblPresenceInfo()->text(), message.isEmpty() ? text("Profile_AddPersonalMessage") : message);
    EXPECT_EQ(h->lblCallFrom()->value().toString(), user()->GetCallModeLabel());
    ASSERT_TRUE(h->iconProfileImage()->Contact());
    EXPECT_EQ(h->iconProfileImage()->Contact()->ID(), user()->ID());
    EXPECT_EQ(h->iconProfileImage()->Contact()->Type(), 6);
    // The photo is asked for with the user's id in lower case. The text after it is built only on
    // failure and lists every path the server was asked for.
    ASSERT_TRUE(waitFor([&] { return requests(QStringLiteral("user/") + user()->ID().toLower() + QStringLiteral("/profileimage")) > 0; }))
        << [&] {
               QStringList paths;
               for (const auto& r : primary.requests()) paths << r.path;
               return paths.join(QLatin1Char(' ')).toStdString();
           }();

    const QStringList names = shownNames(h->FavouritesItems());
    // The expected order is worked out from the shown names themselves, with a locale-aware
    // comparison, so accented names sort as a reader expects and the test does not depend on who
    // is in the demo data.
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.localeAwareCompare(b) < 0; });
    EXPECT_EQ(names.size(), 6);
    EXPECT_EQ(names, sorted) << names.join(QStringLiteral(", ")).toStdString();
    // The user's list is kept apart from the rows, so it is counted separately; each entry must
    // also carry the directory it came from.
    EXPECT_EQ(user()->Favourites().size(), 6);
    for (ContactSummary* f : user()->Favourites()) EXPECT_EQ(f->DirectoryID(), QStringLiteral("dir-favourites"));
    ASSERT_NE(row(0), nullptr);
    EXPECT_EQ(row(0)->lblName()->text(), names.first());
    EXPECT_FALSE(h->lblNoFavourites()->isVisibleTo(h));
    EXPECT_FALSE(h->biFavourites()->isVisibleTo(h));
    // Compared by identity: the view and the navigation entry must share one object, not hold
    // equal copies.
    EXPECT_EQ(main->tabHomepage()->activeView()->data().value<QObject*>(), static_cast<QObject*>(h->viewData())) << "the favourites live in the navigation data";
}

// Each case answers one reload with a different body and compares rows, favourites and the "no
// favourites" label. The cases run in order on the same homepage, so each starts from what the one
// before left.
TEST_F(HomepageViewTest, TheRepliesOfEveryShapeKeepTheScreenWhole) {
    struct Case {
        const char* what;
        QByteArray body;
        int rows;          // rows listed afterwards; -1: unchanged
        int favourites;    // the user's favourites afterwards; -1: unchanged
    };
    // One array of 10000 people; the comma is written before every entry but the first.
    QByteArray many = "[";
    for (int i = 0; i < 10000; ++i)
        many += QByteArray(i ? "," : "") + "{\"ID\":\"u" + QByteArray::number(i) + "\",\"Name\":\"Person " + QByteArray::number(i) +
                "\",\"Type\":6,\"Status\":1}";
    many += "]";
    // The unreadable body comes first, while the six demo favourites are loaded, so "unchanged"
    // means six and not zero. Rows and favourites differ in the nameless case: an entry without a
    // name gets no row, giving 1, but stays in the user's list, giving 2.
    const Case cases[] = {
        {"not JSON", "<html>oops</html>", -1, -1},
        {"an object", "{\"ID\":\"x\"}", 0, 0},
        {"a nameless and a marked-up favourite",
         "[{\"ID\":\"a\",\"Name\":\"\",\"Type\":6},{\"ID\":\"b\",\"Name\":\"<b>Bold</b> \\u05e9\\u05dc\\u05d5\\u05dd\",\"Type\":6,\"PresenceName\":\"<i>x</i>\"}]",
         1, 2},
        {"ten thousand", many, 10000, 10000},
        {"empty", "[]", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = home()->FavouritesItems()->length();
        const int favouritesBefore = static_cast<int>(user()->Favourites().size());
        primary.enqueue(favouritesPath(), support::FakeReply::json(c.body));
        // Taken before the event. The wait is on the request and not on the rows, because a reply
        // that changes nothing could not be seen in them.
        const int asked = requests(favouritesPath());
        main->dispatchEvent(platform::Event(Main::USER_CHANGED));
        ASSERT_TRUE(waitFor([&] { return requests(favouritesPath()) > asked; }));
        // The request has been seen but its reply still has to be read and shown; the ten thousand
        // entries get more time.
        linger(c.rows == 10000 ? 1500 : 300);
        EXPECT_EQ(home()->FavouritesItems()->length(), c.rows < 0 ? before : c.rows);
        EXPECT_EQ(static_cast<int>(user()->Favourites().size()), c.favourites < 0 ? favouritesBefore : c.favourites);
        EXPECT_EQ(home()->lblNoFavourites()->isVisibleTo(home()), home()->FavouritesItems()->length() == 0);
        // Holds for the 10000 rows as well, so a list that built a renderer for each entry would
        // fail here.
        EXPECT_LT(home()->listFavourites()->renderersCreated(), 40) << "rows only for what the page shows";
    }
}

// The first reply is held back 600 ms and the second comes at once, so they arrive in the opposite
// order to their requests.
TEST_F(HomepageViewTest, AnEarlierLoadsReplyNeverReplacesTheRowsOfALaterOne) {
    primary.enqueue(favouritesPath(), support::FakeReply::json("[{\"ID\":\"old\",\"Name\":\"Old row\",\"Type\":6}]").after(600));
    primary.enqueue(favouritesPath(), support::FakeReply::json("[{\"ID\":\"new\",\"Name\":\"New row\",\"Type\":6}]"));
    main->dispatchEvent(platform::Event(Main::USER_CHANGED));
    // Lets the first request leave before the second load begins, so that it takes the delayed
    // reply from the front of the queue.
    linger(50);
    main->dispatchEvent(platform::Event(Main::USER_CHANGED));
    ASSERT_TRUE(waitFor([&] { return shownNames(home()->FavouritesItems()) == QStringList{QStringLiteral("New row")}; }));
    // Longer than the 600 ms delay, so the old reply has had time to arrive before the rows are
    // checked again. Without this wait the test would pass before the late reply came.
    linger(900);
    EXPECT_EQ(shownNames(home()->FavouritesItems()), QStringList{QStringLiteral("New row")});
    ASSERT_EQ(user()->Favourites().size(), 1);
    EXPECT_EQ(user()->Favourites().first()->ID(), QStringLiteral("new"));
}

// Return and loss of focus both save the message. The first part covers a save that succeeds, the
// loop two that fail, and the end a repeat of the same text.
TEST_F(HomepageViewTest, EditingTheMessageSavesItAndARefusedOrFailedSaveKeepsTheTextToSendAgain) {
    HomepageView* h = home();
    tap(h->lblPresenceInfo());
    EXPECT_TRUE(h->isPresenceClick());
    ASSERT_TRUE(h->pnlEditPresenceInfo()->isVisibleTo(h));
    EXPECT_FALSE(h->lblPresenceInfo()->isVisibleTo(h));
    EXPECT_FALSE(main->tabHomepage()->activeView() != h) << "the chooser did not open";
    EXPECT_TRUE(h->txtPresenceInfo()->hasFocus()) << (QApplication::activeWindow() == main->window()) << " focus "
                                                   << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : std::string("none"))
                                                   << " visible " << h->txtPresenceInfo()->isVisible();
    // Markup and non-Latin letters, so that the text must survive the query string unharmed and be
    // shown literally.
    h->txtPresenceInfo()->setText(QStringLiteral("At the <b>dentist</b> \u05e2\u05d3 3"));
    QTest::keyClick(h->txtPresenceInfo(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return user()->PresenceTemporaryInfo() == QStringLiteral("At the <b>dentist</b> \u05e2\u05d3 3"); }));
    const auto sent = primary.requestsTo(presencePath());
    ASSERT_FALSE(sent.isEmpty());
    // The message travels together with the current profile's id, so saving it must not switch the
    // profile.
    EXPECT_EQ(sent.last().queryValue(QStringLiteral("profileID")), user()->Presence()->Id());
    EXPECT_EQ(sent.last().queryValue(QStringLiteral("additionalInfo")), QStringLiteral("At the <b>dentist</b> \u05e2\u05d3 3"));
    EXPECT_EQ(primary.company().presenceInfo(), QStringLiteral("At the <b>dentist</b> \u05e2\u05d3 3"));
    EXPECT_TRUE(h->lblPresenceInfo()->isVisibleTo(h));
    EXPECT_FALSE(h->pnlEditPresenceInfo()->isVisibleTo(h));
    EXPECT_EQ(h->lblPresenceInfo()->text(), QStringLiteral("At the <b>dentist</b> \u05e2\u05d3 3")) << "markup shows as text";

    // Refused, then the server gone: the typed text stays in its box, and leaving it again sends it.
    const QString typed = QString(QStringLiteral("Long message ")).repeated(400).left(5000);
    // One reply refuses the request, the other breaks the connection. Both have to leave the
    // user's stored message alone and keep the editor open with the typed text.
    for (const auto& reply : {support::FakeReply::withStatus(403), support::FakeReply::dropped()}) {
        const int before = static_cast<int>(primary.requestsTo(presencePath()).size());
        primary.enqueue(presencePath().mid(0), reply);
        tap(h->lblPresenceInfo());
        h->txtPresenceInfo()->setText(typed);
        // Leaving the box is what sends the message here; no key is pressed.
        h->txtPresenceInfo()->clearFocus();
        ASSERT_TRUE(waitFor([&] { return popUp<AlertPopup>() != nullptr; }));
        // Only the part of the text before its first placeholder is compared, since the alert
        // fills in the rest. A text like "Failed: {0}" would be compared as "Failed: ".
        EXPECT_TRUE(popUp<AlertPopup>()->Message().startsWith(text("ErrorX").section(QLatin1Char('{'), 0, 0)));
        // Exactly one more request: a failed save is not repeated by itself.
        EXPECT_EQ(static_cast<int>(primary.requestsTo(presencePath()).size()), before + 1);
        EXPECT_EQ(user()->PresenceTemporaryInfo(), QStringLiteral("At the <b>dentist</b> \u05e2\u05d3 3")) << "unchanged";
        EXPECT_TRUE(h->pnlEditPresenceInfo()->isVisibleTo(h));
        EXPECT_EQ(h->txtPresenceInfo()->text(), typed);
        // The alert must be gone before the next round, or its wait would be met by this old one.
        delete popUp<AlertPopup>();
        settle();
    }
    tap(h->pnlEditPresenceInfo(), QPoint(2, 2));
    // No reply is queued any more, so the company itself answers. Focus goes in and out without
    // the text being changed, which must still send it because the last save did not succeed.
    h->txtPresenceInfo()->setFocus();
    h->txtPresenceInfo()->clearFocus();
    ASSERT_TRUE(waitFor([&] { return user()->PresenceTemporaryInfo() == typed; })) << "sent again";
    EXPECT_EQ(primary.company().presenceInfo(), typed);
}

TEST_F(HomepageViewTest, AFavouriteIsDialledFromItsButtonAndATapOpensItsCardOnTheContactsTab) {
    support::RecordingDialler dialler;
    ContactRenderer* first = row(0);
    ASSERT_NE(first, nullptr);
    // Kept before the tap, so that the dialled contact can be compared by identity with the one
    // the row shows.
    ContactSummary* contact = first->contact();
    tap(first->btnDial());
    ASSERT_EQ(dialler.calls.size(), 1);
    EXPECT_EQ(dialler.calls[0].contact, contact);
    EXPECT_EQ(dialler.calls[0].Number, contact->PrimaryNumber()->Number());

    // A point on the row beside the dial button, so that the row itself takes the tap.
    tap(first, QPoint(300, 40));
    ASSERT_TRUE(waitFor([&] { return activeIs<ContactDetailsView>(); })) << first->geometry().y() << " " << first->isVisible() << " sel " << selected();
    EXPECT_EQ(selected(), Main::TAB_CONTACTS);
    // The card is shown on the contacts tab but remembers the homepage tab as its origin; the two
    // must not be mixed up.
    EXPECT_EQ(Main::tabOf(active()->navigationContext()), main->tabHomepage()) << "Back returns to the homepage";
}

// Each case is a press and a test for the screen it should open. Both look up home() or the active
// view when they run, as the view may have changed since the table was made.
TEST_F(HomepageViewTest, TheButtonsOpenTheirScreensAndATapOnThePresencePanelOpensTheChooser) {
    const struct {
        const char* what;
        std::function<void()> press;
        std::function<bool()> opened;
    } cases[] = {
        {"presence", [&] { tap(home()->pnlPresenceSummary(), QPoint(20, 20)); }, [&] { return activeIs<ChooseProfile>(); }},
        {"settings", [&] { tap(home()->btnSettings()); }, [&] { return activeIs<SettingsView>(); }},
        {"search", [&] { tap(home()->btnSearch()); }, [&] { return activeIs<SearchResultsView>(); }},
        {"call mode", [&] { tap(home()->lblCallFrom()); }, [&] { return activeIs<CallSettings>(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before left its screen on this tab, where home() would be null, so the homepage
        // is shown again first.
        main->showHomepageTab();
        settle();
        ASSERT_TRUE(home());
        c.press();
        ASSERT_TRUE(waitFor(c.opened));
        // These four screens open within the homepage tab, unlike a favourite's card, which moves
        // to the contacts.
        EXPECT_EQ(selected(), Main::TAB_HOMEPAGE);
    }
    main->showHomepageTab();
    settle();
    EXPECT_TRUE(home()->btnSoftphone()->isVisibleTo(home())) << "the softphone is off, so not ready";
}

TEST_F(HomepageViewTest, PullingDownRefreshesTheUserAndLoadsTheFavouritesAgain) {
    const int before = requests(favouritesPath());
    const int users = requests(QStringLiteral("user/") + primary.session().userId);
    // Changed on the server after the first load, so the new status can reach the row only through
    // the refresh.
    primary.company().setColleagueStatus(QStringLiteral("c0ffee00-0001-4000-8000-000000000001"), 3, QStringLiteral("Do not disturb"));
    pullDown();
    EXPECT_TRUE(home()->pageScroller()->isUpdating());
    // Both parts matter: the favourites were asked for again, and the pull-down indicator has
    // finished.
    ASSERT_TRUE(waitFor([&] { return requests(favouritesPath()) > before && !home()->pageScroller()->isUpdating(); }));
    EXPECT_GT(requests(QStringLiteral("user/") + primary.session().userId), users);
    // Without this flag the test would pass when the colleague is missing from the list, as the
    // checks inside the loop would never run.
    bool seen = false;
    for (const QVariant& v : home()->FavouritesItems()->toList()) {
        auto* c = qobject_cast<ContactSummary*>(v.value<QObject*>());
        if (c->ID() == QStringLiteral("c0ffee00-0001-4000-8000-000000000001")) {
            seen = true;
            EXPECT_EQ(c->Status(), 3);
            EXPECT_EQ(c->PresenceName(), QStringLiteral("Do not disturb"));
        }
    }
    EXPECT_TRUE(seen) << "the colleague's new presence shows on their row";
}

// Follows the warning through both answers. Re-apply sends the profile again and sets no pause;
// Ignore sets a deadline on the virtual clock, and the checks stop until it passes or the user is
// refreshed.
TEST_F(HomepageViewTest, TheSyncWarningReAppliesOrIsIgnoredForFifteenMinutesUntilTheNextUserRefresh) {
    primary.company().appliedPresence().answerOutOfSync(1);
    main->dispatchEvent(platform::Event(Main::USER_CHANGED));
    ASSERT_TRUE(waitFor([&] { return popUp<ConfirmationPopup>() != nullptr; }));
    ConfirmationPopup* popup = popUp<ConfirmationPopup>();
    // Counted with the warning already open, so the one further request can be put down to the
    // confirm button.
    const int applied = static_cast<int>(primary.requestsTo(presencePath()).size());
    EXPECT_EQ(popup->findChild<platform::Button*>(QStringLiteral("btnConfirm"))->label(), text("ReApply"));
    EXPECT_EQ(popup->findChild<platform::Button*>(QStringLiteral("btnCancel"))->label(), text("Ignore"));
    tap(popup->findChild<platform::Button*>(QStringLiteral("btnConfirm")));
    ASSERT_TRUE(waitFor([&] { return static_cast<int>(primary.requestsTo(presencePath()).size()) == applied + 1; }));
    const auto reapplied = primary.requestsTo(presencePath()).last();
    EXPECT_EQ(reapplied.queryValue(QStringLiteral("profileID")), user()->Presence()->Id());
    EXPECT_EQ(reapplied.queryValue(QStringLiteral("dndMessage")), QString());
    EXPECT_EQ(reapplied.queryValue(QStringLiteral("forwardDest")), QString());
    EXPECT_FALSE(HomepageView::ignoreProfileWarningsUntil());

    // Ignore: no check for 15 minutes of the virtual clock.
    primary.company().appliedPresence().answerOutOfSync(1);
    // Leaving the homepage and coming back starts a sync check, just as USER_CHANGED does.
    main->showContactsTab();
    settle();
    main->showHomepageTab();
    ASSERT_TRUE(waitFor([&] { return popUp<ConfirmationPopup>() != nullptr; }));
    tap(popUp<ConfirmationPopup>()->findChild<platform::Button*>(QStringLiteral("btnCancel")));
    ASSERT_TRUE(waitFor([] { return HomepageView::ignoreProfileWarningsUntil().has_value(); }));
    // Set at the tap, a frame or two of the clock ago.
    EXPECT_LE(*HomepageView::ignoreProfileWarningsUntil(), platform::Clock::nowMs() + HomepageView::IGNORE_SYNC_WARNING_MS);
    // The clock moves 16 ms at each turn of the wait, so the deadline is slightly less than a full
    // pause away; 100 ms leaves room for about six turns.
    EXPECT_GE(*HomepageView::ignoreProfileWarningsUntil(), platform::Clock::nowMs() + HomepageView::IGNORE_SYNC_WARNING_MS - 100);
    const int checks = requests(QStringLiteral("presenceprofile/isInSync"));
    main->showContactsTab();
    settle();
    main->showHomepageTab();
    // Nothing can be waited for when no request is expected, so time is given in which a wrong one
    // would show up.
    linger();
    EXPECT_EQ(requests(QStringLiteral("presenceprofile/isInSync")), checks) << "paused";
    // One millisecond more than the whole pause, so the deadline is certainly behind.
    platform::Clock::advance(HomepageView::IGNORE_SYNC_WARNING_MS + 1);
    main->showContactsTab();
    settle();
    main->showHomepageTab();
    ASSERT_TRUE(waitFor([&] { return requests(QStringLiteral("presenceprofile/isInSync")) == checks + 1; })) << "the pause is over";

    // A user refresh ends the pause at once.
    HomepageView::setIgnoreProfileWarningsUntil(platform::Clock::nowMs() + HomepageView::IGNORE_SYNC_WARNING_MS);
    main->dispatchEvent(platform::Event(Main::USER_CHANGED));
    ASSERT_TRUE(waitFor([&] { return requests(QStringLiteral("presenceprofile/isInSync")) == checks + 2; }));
    EXPECT_FALSE(HomepageView::ignoreProfileWarningsUntil());
}

// The same reply is loaded in every authorisation state. The names as sent are the fallback each
// time the device entry cannot be read, so no favourite vanishes from the page.
TEST_F(HomepageViewTest, AddressBookFavouritesAreReadInEachAuthorisationStateOrStayAsSent) {
    using Authorisation = support::FakeAddressBook::Authorisation;
    const QByteArray reply = "[{\"ID\":\"41\",\"Name\":\"Sent name\",\"Type\":14},{\"ID\":\"42\",\"Name\":\"Gone\",\"Type\":14},"
                             "{\"ID\":\"u1\",\"Name\":\"Colleague\",\"Type\":6}]";
    // Queues the reply, triggers a load, waits for its request and then lets the rows settle. The
    // state of the book must be set before it is called.
    auto load = [&] {
        primary.enqueue(favouritesPath(), support::FakeReply::json(reply));
        const int asked = requests(favouritesPath());
        main->dispatchEvent(platform::Event(Main::USER_CHANGED));
        EXPECT_TRUE(waitFor([&] { return requests(favouritesPath()) > asked; }));
        linger();
    };
    auto favouriteIds = [&] {
        QStringList ids;
        for (ContactSummary* f : user()->Favourites()) ids << f->ID();
        return ids;
    };
    // In name order, as the page shows them, not in the order of the reply.
    const QStringList sent{QStringLiteral("Colleague"), QStringLiteral("Gone"), QStringLiteral("Sent name")};
    support::FakeAddressBook book;
    // The book holds only entry 41. Entry 42 has no counterpart, which is the case of a contact
    // deleted from the device.
    book.entries = {support::FakeAddressBook::entry(41, QStringLiteral("Zoë"), QStringLiteral("Book"), {QStringLiteral("07700900041")})};
    book.entries[0].picture = QImage(8, 8, QImage::Format_RGB32);

    // Not on the device: listed as sent, not among the user's favourites.
    book.supported = false;
    load();
    EXPECT_EQ(shownNames(home()->FavouritesItems()), sent);
    // Without an address book the two device contacts keep their rows but are left out of the
    // user's own list, and no permission is asked for.
    EXPECT_EQ(favouriteIds(), QStringList{QStringLiteral("u1")});
    EXPECT_EQ(book.accessRequests, 0);

    // Not decided, or an explanation due: each load asks, and lists the rows as sent.
    book.supported = true;
    for (Authorisation undecided : {Authorisation::NotDetermined, Authorisation::ShouldExplain}) {
        book.authorisation = undecided;
        // The answer to the question leaves the state as it was, so the load can be checked while
        // access stays undecided.
        book.afterRequest = undecided;
        const int before = book.accessRequests;
        load();
        // The reply has two address-book rows, 41 and 42, and each asks once; the colleague's row
        // does not.
        EXPECT_EQ(book.accessRequests, before + 2) << "one question for each address-book row";
        EXPECT_EQ(shownNames(home()->FavouritesItems()), sent);
        EXPECT_EQ(favouriteIds().size(), 3) << "nothing is lost from the favourites";
    }

    // Refused: as sent, no question.
    book.authorisation = Authorisation::Denied;
    const int before = book.accessRequests;
    load();
    EXPECT_EQ(book.accessRequests, before);
    EXPECT_EQ(shownNames(home()->FavouritesItems()), sent);

    // Granted: the entry replaces its row; the one that vanished stays as sent; a reading error too.
    book.authorisation = Authorisation::Granted;
    load();
    // Entry 41 now carries the name from the book and moves by it: "Zoë Book" sorts last, where
    // "Sent name" stood. Entry 42 is not found and keeps its sent name.
    EXPECT_EQ(shownNames(home()->FavouritesItems()), (QStringList{QStringLiteral("Colleague"), QStringLiteral("Gone"), QStringLiteral("Zoë Book")}));
    ASSERT_EQ(favouriteIds().size(), 3);
    for (ContactSummary* f : user()->Favourites()) EXPECT_EQ(f->DirectoryID(), QStringLiteral("dir-favourites"));
    EXPECT_TRUE(book.lookups.contains({41, true})) << "read with its picture";
    // Access is still granted here, so this covers a lookup that fails, as opposed to one that is
    // not allowed. The row falls back to the sent name.
    book.readError = QStringLiteral("the picture is unreadable");
    load();
    EXPECT_EQ(shownNames(home()->FavouritesItems()), sent);
    EXPECT_EQ(favouriteIds().size(), 3);
}

// The device-contact favourite against the desktop's own address book: a private
// evolution-data-server (its bus, home, registry and factory) holding the one entry that the
// server lists among the favourites by its id.
class HomepageOnAddressBookTest : public HomepageViewTest {
protected:
    void SetUp() override {
        HomepageViewTest::SetUp();
        // A failed ASSERT in the base set-up returns only from that function, so without this
        // check the service would be started for a homepage that never came up.
        if (HasFatalFailure()) return;
        QString why;
        // A machine without the service skips these tests instead of failing them.
        if (!service.start(&why)) GTEST_SKIP() << "no private evolution-data-server here: " << why.toStdString();
    }
    // The favourites reply: a colleague and the device contact with that id, then a load.
    void load(int deviceId) {
        const QByteArray reply = "[{\"ID\":\"" + QByteArray::number(deviceId) +
                                 "\",\"Name\":\"Sent name\",\"Type\":14},{\"ID\":\"u1\",\"Name\":\"Colleague\",\"Type\":6}]";
        primary.enqueue(favouritesPath(), support::FakeReply::json(reply));
        const int asked = requests(favouritesPath());
        main->dispatchEvent(platform::Event(Main::USER_CHANGED));
        ASSERT_TRUE(waitFor([&] { return requests(favouritesPath()) > asked; }));
        linger();
    }
    QStringList favouriteIds() const {
        QStringList ids;
        for (ContactSummary* f : user()->Favourites()) ids << f->ID();
        return ids;
    }
    support::PrivateAddressBook service;
};

TEST_F(HomepageOnAddressBookTest, TheEntryOfTheDesktopAddressBookShowsAsTheFavouriteAndIsDialledInEachAuthorisationState) {
    using Authorisation = platform::ane::kit::AddressBook::Authorisation;
    // A size of its own, 40 by 40, by which the picture is recognised again after its way through
    // the card and the book.
    QImage face(40, 40, QImage::Format_RGB32);
    face.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    face.save(&buffer, "PNG");
    QString why;
    // The card carries the picture inline as base64. The uids returned are needed at the end to
    // remove the entry.
    const QStringList uids = service.add({support::PrivateAddressBook::vcard(
                                             {QStringLiteral("N:Okafor;Zanele;;;"), QStringLiteral("FN:Zanele Okafor"),
                                              QStringLiteral("TEL;TYPE=CELL:+44 7700 900555"),
                                              QStringLiteral("PHOTO;ENCODING=b;TYPE=PNG:") + QString::fromLatin1(png.toBase64())})},
                                         &why);
    ASSERT_EQ(uids.size(), 1) << why.toStdString();

    platform::ane::kit::EdsAddressBook book;
    platform::ane::kit::AddressBook::setCurrent(&book);
    // The book finds out whether the service is there in the background, so its support and status
    // mean nothing until then. Other processes have to answer, hence 20 seconds.
    ASSERT_TRUE(waitFor([&] { return book.probed(); }, 20000));
    ASSERT_TRUE(book.isSupported());
    ASSERT_EQ(book.authorisationStatus(), Authorisation::NotDetermined);
    const QStringList sent{QStringLiteral("Colleague"), QStringLiteral("Sent name")};

    // Not decided: the load asks, lists the row as sent (whatever its id: nothing is read yet)
    // and keeps it; the service grants.
    load(1);
    EXPECT_EQ(shownNames(home()->FavouritesItems()), sent);
    EXPECT_EQ(favouriteIds().size(), 2);
    // The load above has asked for access; the grant and the reading of the entries follow
    // asynchronously, and both are needed before an entry can be looked up.
    ASSERT_TRUE(waitFor([&] { return book.hasAccess() && book.loaded(); }, 20000));
    // The entry's id, as the book hands it out.
    int id = 0;
    // The number the server would send is the book's own contactId, not the uid, so it is taken
    // from a list result. The listener goes in before the list is asked for, and id stays 0 until
    // a list with exactly one entry arrives.
    book.addEventListener(platform::ane::kit::AddressBookEvent::LIST_RESULT, [&](platform::Event& e) {
        const auto& list = static_cast<const platform::ane::kit::AddressBookEvent&>(e).entries;
        if (list.size() == 1) id = list[0].contactId;
    });
    book.getContactListAsync();
    ASSERT_TRUE(waitFor([&] { return id > 0; }));

    // Granted: the entry takes the row's place, with its picture, and its dial button calls its number.
    load(id);
    EXPECT_EQ(shownNames(home()->FavouritesItems()), (QStringList{QStringLiteral("Colleague"), QStringLiteral("Zanele Okafor")}));
    // The user's list keeps the order of the reply, device contact first, while the rows above are
    // in name order.
    EXPECT_EQ(favouriteIds(), (QStringList{QString::number(id), QStringLiteral("u1")}));
    ContactRenderer* entryRow = nullptr;
    // The renderers may be made a little later than the data, so both rows are searched again at
    // each turn until one shows the name.
    ASSERT_TRUE(waitFor([&] {
        for (int i = 0; i < 2 && !entryRow; ++i)
            if (row(i) && row(i)->lblName()->text() == QStringLiteral("Zanele Okafor")) entryRow = row(i);
        return entryRow != nullptr;
    }));
    ContactSummary* entry = entryRow->contact();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Type(), 14);
    EXPECT_EQ(entry->MobileImage().size(), QSize(40, 40));
    EXPECT_TRUE(entryRow->btnDial()->isEnabled());
    {
        // Limited to this block, so the recorder is gone before the loads that follow.
        support::RecordingDialler dialler;
        tap(entryRow->btnDial());
        ASSERT_EQ(dialler.calls.size(), 1);
        EXPECT_EQ(dialler.calls[0].contact, entry);
        EXPECT_EQ(dialler.calls[0].Number, QStringLiteral("+44 7700 900555"));
    }

    // Refused, or an explanation due: listed as sent, nothing lost; only the latter asks.
    for (Authorisation state : {Authorisation::Denied, Authorisation::ShouldExplain}) {
        SCOPED_TRACE(platform::ane::kit::AddressBook::authorisationName(state).toStdString());
        book.setAuthorisationForTesting(state);
        load(id);
        EXPECT_EQ(shownNames(home()->FavouritesItems()), sent);
        EXPECT_EQ(favouriteIds().size(), 2);
    }
    ASSERT_TRUE(waitFor([&] { return book.hasAccess(); })) << "asked again after the explanation, and granted";

    // The entry gone from the book: the row stays as the server sent it.
    ASSERT_TRUE(service.remove(uids, &why)) << why.toStdString();
    // The book learns of the removal from the service with some delay; loading earlier could still
    // find the entry.
    ASSERT_TRUE(waitFor([&] { return book.entryCount() == 0; }, 20000));
    // The same id as before, now without an entry behind it: access is granted but the lookup
    // finds nothing, and both favourites remain.
    load(id);
    EXPECT_EQ(shownNames(home()->FavouritesItems()), sent);
    EXPECT_EQ(favouriteIds().size(), 2);
}

} // namespace
