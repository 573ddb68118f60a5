/*
 * Checks how the shell moves between its tabs, the stack of screens each tab holds, and what the
 * back key does. A test drives main with direct calls, taps on the tab bar or key presses, then
 * calls settle() so that the queued work runs before anything is read. Results are taken from the
 * selected tab, the stack lengths and the active screen, with the screen's data and navigation
 * context where those matter. Where a change is timed, the clock is moved by advance() instead, so
 * the moment just before it can be checked too.
 */
#include "ShellFixture.h"

#include "User.h"
#include "platform/ui/IndexChangeEvent.h"
#include "platform/ui/KeyboardEvent.h"
#include "views/CallHistoryView.h"
#include "views/ChatConversationView.h"
#include "views/ChatListView.h"
#include "views/ContactsView.h"
#include "views/DialpadView.h"
#include "views/HomepageView.h"
#include "views/LoadingPage.h"
#include "views/SoftphoneCallView.h"
#include "views/settings/ConnectionSettingsView.h"

#include <QSignalSpy>

using platform::ViewClass;

namespace {

// Counting tab changes lets a test tell a stack emptied in place from a tab that was left and
// selected again, since both can end on the same screen.
class NavigationTest : public ShellFixture {
protected:
    int tabChanges() const { return _changes; }
    // The base SetUp runs first because tabbed() is used right after it. The listener is added
    // last, so a tab change made while the base sets up is not counted and each test starts from
    // zero.
    void SetUp() override {
        ShellFixture::SetUp();
        tabbed()->addEventListener(platform::IndexChangeEvent::CHANGE, [this](platform::Event&) { ++_changes; });
    }
    // The back key as the user presses it.
    void pressBack() { QTest::keyClick(main->stage(), Qt::Key_Back); }

private:
    int _changes = 0;
};

TEST_F(NavigationTest, LoadTabViewShowsTheTabAtItsFirstScreenAndPushesTheViewOnIt) {
    // The third argument is the pushed screen's data, read back through data() below. The tab's
    // first screen and the pushed one together give the length of 2.
    main->LoadTabView(main->tabContacts(), ViewClass::of<ChatConversationView>(), QStringLiteral("c1"));
    settle();
    EXPECT_EQ(selected(), Main::TAB_CONTACTS);
    EXPECT_EQ(tabChanges(), 1);
    EXPECT_EQ(main->tabContacts()->length(), 2) << "the tab change keeps the screen LoadTabView pushes";
    ASSERT_TRUE(activeIs<ChatConversationView>());
    EXPECT_EQ(active()->data().toString(), QStringLiteral("c1"));

    // The same tab again, with no view: no tab change, only the stack emptied to its first screen.
    main->LoadTabView(main->tabContacts());
    settle();
    EXPECT_EQ(tabChanges(), 1);
    EXPECT_EQ(main->tabContacts()->length(), 1);
    EXPECT_TRUE(activeIs<ContactsView>());

    // The class of the first screen leaves exactly one copy of it.
    main->LoadTabView(main->tabHomepage(), ViewClass::of<HomepageView>());
    settle();
    EXPECT_EQ(selected(), Main::TAB_HOMEPAGE);
    EXPECT_EQ(main->tabHomepage()->length(), 1);
    EXPECT_TRUE(activeIs<HomepageView>());
}

TEST_F(NavigationTest, APushedScreenCarriesTheTabItCameFromAsItsReturnTab) {
    main->LoadTabView(main->tabChat(), ViewClass::of<ChatConversationView>(), QStringLiteral("c1"));
    settle();
    // No return tab was passed, so the tab current at the time of the call is used, which is the
    // homepage tab the shell starts on.
    EXPECT_EQ(Main::tabOf(active()->navigationContext()), main->tabHomepage());

    // The chat tab is already selected, and its stack is cut to the first screen before the push.
    // So c2 replaces c1, and the length checked below stays 2 instead of growing to 3.
    main->LoadTabView(main->tabChat(), ViewClass::of<ChatConversationView>(), QStringLiteral("c2"), 0, main->tabContacts());
    settle();
    EXPECT_EQ(Main::tabOf(active()->navigationContext()), main->tabContacts()) << "a return tab given wins";
    EXPECT_EQ(main->tabChat()->length(), 2);

    main->showDialerView(QStringLiteral("0123"));
    settle();
    EXPECT_EQ(selected(), Main::TAB_SOFTPHONE_CALL);
    ASSERT_TRUE(activeIs<DialpadView>());
    // The dialer was given no return tab either, so it takes the chat tab, which was current when
    // it was opened.
    EXPECT_EQ(Main::tabOf(active()->navigationContext()), main->tabChat());
    EXPECT_EQ(active()->data().toString(), QStringLiteral("0123"));
}

TEST_F(NavigationTest, AScreenOpenedOnAnotherTabReturnsToThatTabAtItsFirstScreen) {
    main->LoadTabView(main->tabContacts(), ViewClass::of<ChatConversationView>());
    settle();
    main->showDialerView(QVariant(), main->tabContacts());
    settle();
    ASSERT_TRUE(activeIs<DialpadView>());

    // How a screen closes itself: back to its return tab when that is not the current one.
    NotificationViewNavigator* back = Main::tabOf(active()->navigationContext());
    // A wrong or null tab has to end the test here, because this pointer is handed to MoveToTab
    // next.
    ASSERT_EQ(back, main->tabContacts());
    ASSERT_FALSE(main->isCurrentTab(back));
    main->MoveToTab(back);
    settle();
    EXPECT_EQ(selected(), Main::TAB_CONTACTS);
    EXPECT_TRUE(activeIs<ContactsView>()) << "the return tab shows its first screen";
    EXPECT_EQ(main->tabSoftphoneCall()->length(), 1) << "the dial pad went with the rest of its tab's stack";
    // Looks at the call tab's own stack, because that tab is no longer selected and active() now
    // gives the contacts screen.
    EXPECT_TRUE(topIs<SoftphoneCallView>(main->tabSoftphoneCall()));

    // Opened on the current tab, it pops itself.
    main->LoadTabView(main->tabContacts(), ViewClass::of<ChatConversationView>());
    settle();
    // The return tab equals the tab the screen lies on, so there is nowhere to move to and the
    // screen is popped instead.
    EXPECT_TRUE(main->isCurrentTab(Main::tabOf(active()->navigationContext())));
    main->PopViewFromActiveTab();
    settle();
    EXPECT_TRUE(activeIs<ContactsView>());
    EXPECT_FALSE(main->isCurrentTab(nullptr));
}

TEST_F(NavigationTest, LoadViewPushesOnTheActiveTabAndSkipsADuplicateUnlessAllowed) {
    main->LoadTabView(main->tabChat());
    settle();
    main->LoadView(ViewClass::of<ChatConversationView>(), QStringLiteral("a"), 0);
    // Called before settle(), so no queued work has run since the first call. The screen still
    // counts as a duplicate by its class, although its data differs: one first screen and one
    // conversation make 2.
    main->LoadView(ViewClass::of<ChatConversationView>(), QStringLiteral("b"), 0);
    settle();
    EXPECT_EQ(main->tabChat()->length(), 2) << "in one turn as in two";
    main->LoadView(ViewClass::of<ChatConversationView>(), QStringLiteral("c"), 0);
    settle();
    EXPECT_EQ(main->tabChat()->length(), 2);
    // The fourth argument allows the duplicate, so the stack grows from 2 to 3. The data read back
    // shows that the new copy is the active one and not the old screen with "a".
    main->LoadView(ViewClass::of<ChatConversationView>(), QStringLiteral("d"), 0, true);
    settle();
    EXPECT_EQ(main->tabChat()->length(), 3);
    EXPECT_EQ(active()->data().toString(), QStringLiteral("d"));
    EXPECT_FALSE(active()->navigationContext().isValid()) << "LoadView gives no navigation context";
}

TEST_F(NavigationTest, ATabsFirstScreenIsNeverPopped) {
    for (NotificationViewNavigator* tab : {main->tabHomepage(), main->tabContacts(), main->tabHistory(), main->tabChat(),
                                           main->tabSoftphoneCall(), main->tabStartup()}) {
        main->LoadTabView(tab);
        settle();
        // Taken afresh for each tab, so that the pops by class below name the screen that really
        // is on top. With another class they would leave the stack alone merely because nothing
        // matched.
        const ViewClass first = tab->firstView();
        main->PopViewFromActiveTab();
        main->PopViewFromTab(tab);
        main->PopViewFromTab(tab, first);
        main->PopViewOfClassFromAll(first);
        settle();
        EXPECT_EQ(tab->length(), 1) << tab->objectName().toStdString();
        EXPECT_TRUE(first.matches(active())) << tab->objectName().toStdString();
    }
    // Left out of the loop because it has no first screen to check. The pop has to cope with an
    // empty stack.
    main->PopViewFromTab(main->tabVoicemail());
    EXPECT_EQ(main->tabVoicemail()->length(), 0) << "a tab with no screen is left alone";
}

TEST_F(NavigationTest, PopViewFromTabPopsOnlyAScreenOfTheClassGiven) {
    main->showCallTab();
    settle();
    // The class does not match here, but a first screen would stay in any case. The dial pad below
    // gives the real proof, since it can be popped.
    main->PopViewFromTab(main->tabSoftphoneCall(), ViewClass::of<DialpadView>());
    settle();
    EXPECT_TRUE(activeIs<SoftphoneCallView>());

    main->showDialerView();
    settle();
    // With the dial pad above the call screen, the wrong class leaves it in place and the right
    // class then pops it, so the class decides and not the depth of the stack.
    main->PopViewFromTab(main->tabSoftphoneCall(), ViewClass::of<ChatConversationView>(), 0);
    settle();
    EXPECT_TRUE(activeIs<DialpadView>());
    main->PopViewFromTab(main->tabSoftphoneCall(), ViewClass::of<DialpadView>(), 0);
    settle();
    EXPECT_TRUE(activeIs<SoftphoneCallView>());
}

TEST_F(NavigationTest, PopViewOfClassFromAllPopsThatScreenFromEveryTabWhereItIsOnTop) {
    // LoadTabView does not empty the tab it leaves. After these calls chat and homepage each have
    // a conversation on top, contacts has the settings screen, and homepage is selected.
    main->LoadTabView(main->tabChat(), ViewClass::of<ChatConversationView>());
    main->LoadTabView(main->tabContacts(), ViewClass::of<ConnectionSettingsView>());
    main->LoadTabView(main->tabHomepage(), ViewClass::of<ChatConversationView>());
    settle();
    // An empty ViewClass must match no screen. If it matched every screen, the settings screen
    // would go as well and contacts would end with a length of 1 instead of 2.
    main->PopViewOfClassFromAll(ViewClass());
    main->PopViewOfClassFromAll(ViewClass::of<ChatConversationView>());
    settle();
    EXPECT_EQ(main->tabHomepage()->length(), 1);
    EXPECT_EQ(main->tabChat()->length(), 1);
    EXPECT_EQ(main->tabContacts()->length(), 2);
    EXPECT_TRUE(activeIs<HomepageView>());
}

TEST_F(NavigationTest, ATabTheUserTapsShowsItsFirstScreen) {
    main->LoadTabView(main->tabContacts(), ViewClass::of<ChatConversationView>());
    settle();
    tabbed()->tabBar()->tapButton(Main::TAB_HOMEPAGE);
    settle();
    EXPECT_EQ(main->tabContacts()->length(), 2) << "the left tab keeps its stack";
    // The cut is made on the way in: the stack still held 2 screens while the tab was hidden, and
    // holds 1 once the tab is tapped again.
    tabbed()->tabBar()->tapButton(Main::TAB_CONTACTS);
    settle();
    EXPECT_EQ(selected(), Main::TAB_CONTACTS);
    EXPECT_EQ(main->tabContacts()->length(), 1);
    EXPECT_TRUE(activeIs<ContactsView>());

    // MoveToTab does the same to the tab it selects and empties the tab it leaves.
    main->LoadTabView(main->tabChat(), ViewClass::of<ChatConversationView>());
    settle();
    // Both tabs now hold a conversation above their first screen, so a single MoveToTab can show
    // both effects, on the tab it enters and on the one it leaves.
    main->LoadTabView(main->tabContacts(), ViewClass::of<ChatConversationView>());
    settle();
    main->MoveToTab(main->tabChat());
    settle();
    EXPECT_TRUE(activeIs<ChatListView>());
    EXPECT_EQ(main->tabContacts()->length(), 1);
}

TEST_F(NavigationTest, TheVoicemailTabIsRefusedAndOffersTheVoicemailCallInstead) {
    main->LoadTabView(main->tabHistory());
    settle();
    // Set before the tap, so that a badge cleared by the attempt can be told from one that was
    // zero all along.
    main->tabHistory()->setBadge(5);
    tabbed()->tabBar()->tapButton(Main::TAB_VOICEMAIL);
    settle();
    EXPECT_EQ(selected(), Main::TAB_HISTORY);
    // The bar keeps an index of its own, and a refusal has to leave it in agreement with the
    // selected tab.
    EXPECT_EQ(tabbed()->tabBar()->selectedIndex(), Main::TAB_HISTORY);
    EXPECT_EQ(voicemailPrompts, 1);
    EXPECT_EQ(main->tabHistory()->Badge(), 0) << "the history is marked as seen although the change was refused";

    // A refused LoadTabView leaves no skip behind: the next tab tapped still shows its first screen.
    main->LoadTabView(main->tabContacts(), ViewClass::of<ChatConversationView>());
    // Contacts is left with a conversation on its stack. If the refused call below left its skip
    // pending, the later tap on contacts would use it up and still show the conversation.
    main->LoadTabView(main->tabHistory());
    settle();
    main->LoadTabView(main->tabVoicemail());
    settle();
    EXPECT_EQ(voicemailPrompts, 2);
    tabbed()->tabBar()->tapButton(Main::TAB_CONTACTS);
    settle();
    EXPECT_TRUE(activeIs<ContactsView>());
}

TEST_F(NavigationTest, LeavingHistoryOrChatWithCountsLeftFetchesTheCountersFromTheServer) {
    auto* user = new User;
    user->setID(QStringLiteral("u-1"));
    user->setMissedCallCount(2);
    user->setNewChatMessagesCount(3);
    User::setCurrentUser(user);

    // The history itself marks its calls as seen when it is left: nothing is left to fetch.
    main->LoadTabView(main->tabHistory());
    settle();
    main->showHomepageTab();
    settle();
    EXPECT_EQ(User::CurrentUser()->MissedCallCount(), 0);
    // Nothing is fetched although the user was also given 3 new chat messages: leaving the history
    // does not react to that count.
    EXPECT_EQ(counterRefreshes, 0);

    // Another screen on top of the history leaves the count as it is.
    User::CurrentUser()->setMissedCallCount(2);
    main->LoadTabView(main->tabHistory(), ViewClass::of<ChatConversationView>());
    settle();
    main->showContactsTab();
    settle();
    // With a conversation on top, the history screen is not the one being left, so it does not
    // mark the calls as seen. The 2 missed calls remain and cause one fetch.
    EXPECT_EQ(counterRefreshes, 1);

    main->LoadTabView(main->tabChat());
    settle();
    main->showHomepageTab();
    settle();
    EXPECT_EQ(counterRefreshes, 2);

    // With no user loaded nothing is fetched.
    User::clearUser();
    main->LoadTabView(main->tabChat());
    settle();
    main->showHomepageTab();
    settle();
    EXPECT_EQ(counterRefreshes, 2);
}

TEST_F(NavigationTest, TheBackKeyOnTheRootOfContactsHistoryOrChatShowsTheHomepageTab) {
    for (NotificationViewNavigator* tab : {main->tabContacts(), main->tabHistory(), main->tabChat()}) {
        // Gives the homepage tab a pushed screen first, so the back key has to change the tab and
        // also cut the homepage stack. Without it the HomepageView check would pass on the tab
        // change alone.
        main->LoadTabView(main->tabHomepage(), ViewClass::of<ChatConversationView>());
        main->LoadTabView(tab);
        settle();
        pressBack();
        settle();
        EXPECT_EQ(selected(), Main::TAB_HOMEPAGE) << tab->objectName().toStdString();
        EXPECT_TRUE(activeIs<HomepageView>()) << "popped to its first screen";
        EXPECT_EQ(tab->length(), 1);
    }
}

TEST_F(NavigationTest, TheBackKeyElsewhereKeepsItsDefaultHandling) {
    // The spy lives to the end of the test, so the last check, still 1, shows that neither of the
    // two later pops asked to leave the application.
    QSignalSpy exits(main->stage(), &platform::Stage::exitRequested);
    pressBack();
    settle();
    EXPECT_EQ(exits.count(), 1) << "from the homepage the application is left";
    EXPECT_EQ(selected(), Main::TAB_HOMEPAGE);

    main->LoadTabView(main->tabHomepage(), ViewClass::of<ChatConversationView>());
    settle();
    pressBack();
    // The default pop runs with a transition, so the clock is moved by its full duration before
    // the screen is checked.
    advance(platform::ViewTransition::kDefaultDuration);
    EXPECT_TRUE(activeIs<HomepageView>()) << "a pushed screen of the homepage tab is popped";

    main->LoadTabView(main->tabContacts(), ViewClass::of<ChatConversationView>());
    settle();
    pressBack();
    advance(platform::ViewTransition::kDefaultDuration);
    EXPECT_EQ(selected(), Main::TAB_CONTACTS);
    EXPECT_TRUE(activeIs<ContactsView>()) << "a pushed screen of another tab is popped";
    EXPECT_EQ(exits.count(), 1);
}

TEST_F(NavigationTest, TheBackKeyOnTheCallTabShowsTheHomepageTab200MillisecondsLater) {
    // Runs with the call screen alone and with the dial pad above it. In both rounds 199
    // milliseconds change nothing and 1 more moves to the homepage tab.
    for (bool dialpad : {false, true}) {
        if (dialpad)
            main->showDialerView();
        else
            main->showCallTab();
        settle();
        ASSERT_EQ(selected(), Main::TAB_SOFTPHONE_CALL);
        // The flag is required for the call screen only. In the dial pad round either value
        // passes.
        EXPECT_TRUE(main->callScreenLoaded || dialpad);
        pressBack();
        advance(199);
        EXPECT_EQ(selected(), Main::TAB_SOFTPHONE_CALL);
        EXPECT_EQ(main->tabSoftphoneCall()->length(), dialpad ? 2 : 1) << "nothing is popped meanwhile";
        advance(1);
        EXPECT_EQ(selected(), Main::TAB_HOMEPAGE);
        EXPECT_TRUE(activeIs<HomepageView>());
        EXPECT_FALSE(main->callScreenLoaded);
    }
}

TEST_F(NavigationTest, TheApplicationSeesTheBackKeyBeforeAPopup) {
    main->LoadTabView(main->tabContacts());
    settle();
    main->Alert(QStringLiteral("open"));
    settle();
    ASSERT_EQ(main->stage()->popUps().size(), 1);
    pressBack();
    settle();
    EXPECT_EQ(selected(), Main::TAB_HOMEPAGE);
    EXPECT_EQ(main->stage()->popUps().size(), 1) << "where the application acts, the popup stays open";

    QSignalSpy exits(main->stage(), &platform::Stage::exitRequested);
    // Now on the homepage root, where the same key would ask to leave the application if no popup
    // were open. The popup uses it up, so no exit is counted.
    pressBack();
    settle();
    EXPECT_TRUE(main->stage()->popUps().isEmpty()) << "elsewhere the popup takes the key";
    EXPECT_EQ(exits.count(), 0);
    EXPECT_TRUE(activeIs<HomepageView>());
}

} // namespace
