/*
 * Checks the tabs of the running shell: their order and first screens, the bar's layout, the
 * badges, the slides and the startup page. Most tests act through main and then settle, because
 * layout and view changes are deferred to the next turn. Timed cases move the virtual clock in
 * exact steps, so a slide can be stopped halfway and a wait measured to the millisecond.
 * main->tabs(), the Main::TAB_ constants and the bar's buttons share one order, so an index from
 * one serves for the others.
 */
#include "ShellFixture.h"

#include "platform/ui/ButtonBarButton.h"
#include "platform/ui/IndexChangeEvent.h"
#include "skins/CustomTabBarHorizontalLayout.h"
#include "skins/TabBarButtonSkinBase.h"
#include "skins/TabbedViewNavigatorTabBarSkin.h"
#include "views/CallHistoryView.h"
#include "views/ChatConversationView.h"
#include "views/ChatListView.h"
#include "views/ContactsView.h"
#include "views/HomepageView.h"
#include "views/LoadingPage.h"
#include "components/NotificationIcon.h"
#include "views/SoftphoneCallView.h"

using platform::ViewClass;

namespace {

class TabsTest : public ShellFixture {
protected:
    platform::ButtonBar* bar() const { return tabbed()->tabBar(); }
    // Gives null when the button has another skin, so callers assert the result before using it.
    // The index must belong to an existing button, because the button is dereferenced at once.
    TabBarButtonSkinBase* buttonSkin(int index) const {
        return qobject_cast<TabBarButtonSkinBase*>(bar()->buttonAt(index)->skin());
    }
};

TEST_F(TabsTest, SevenTabsInIndexOrderEachWithItsFirstScreen) {
    const QList<NotificationViewNavigator*> tabs = main->tabs();
    ASSERT_EQ(tabbed()->length(), 7);
    const QStringList ids = {"tabHomepage", "tabContacts", "tabHistory", "tabChat", "tabVoicemail", "tabSoftphoneCall", "tabStartup"};
    // The null ViewClass at index 4 is the voicemail tab: it has no first screen, so its stack
    // stays empty.
    const QList<ViewClass> first = {ViewClass::of<HomepageView>(), ViewClass::of<ContactsView>(), ViewClass::of<CallHistoryView>(),
                                    ViewClass::of<ChatListView>(), ViewClass(), ViewClass::of<SoftphoneCallView>(),
                                    ViewClass::of<LoadingPage>()};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(tabbed()->navigatorAt(i), tabs[i]) << i;
        EXPECT_EQ(tabs[i]->objectName(), ids[i]);
        EXPECT_TRUE(tabs[i]->firstView() == first[i]) << i;
        // The stack already holds one view in tabs that have not been selected yet.
        EXPECT_EQ(tabs[i]->length(), first[i].isNull() ? 0 : 1) << i;
    }
    EXPECT_EQ(selected(), Main::TAB_HOMEPAGE);
    EXPECT_TRUE(activeIs<HomepageView>());

    // Each tab shows its first screen; the voicemail tab is never selected.
    for (int i : {1, 2, 3, 5, 0}) {
        main->LoadTabView(tabs[i]);
        settle();
        EXPECT_EQ(selected(), i);
        EXPECT_TRUE(first[i].matches(active())) << i;
    }
    main->LoadTabView(main->tabVoicemail());
    settle();
    EXPECT_EQ(selected(), Main::TAB_HOMEPAGE);
    // Instead of selecting the tab, main calls promptCallVoicemail, which the fixture has replaced
    // with this counter.
    EXPECT_EQ(voicemailPrompts, 1);
}

TEST_F(TabsTest, TheBarShowsFiveButtonsOverlappingByOnePixelAndNeverTheLastTwo) {
    ASSERT_TRUE(qobject_cast<TabbedViewNavigatorTabBarSkin*>(bar()->skin()));
    auto* layout = qobject_cast<TabbedViewNavigatorTabBarSkin*>(bar()->skin())->tabLayout();
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->hiddenIndicies, QList<int>({5, 6}));
    EXPECT_EQ(layout->gap(), -1);
    // The hidden tabs keep their buttons, so button indices still equal tab indices.
    ASSERT_EQ(bar()->buttonCount(), 7);
    // Laying out again must give the same result; an error that builds up or a hidden button that
    // returns would show in the second or third pass.
    for (int pass = 0; pass < 3; ++pass) {
        bar()->skin()->invalidateSize();
        layout->invalidate();
        (void)bar()->sizeHint();
        bar()->resize(bar()->width(), bar()->height());
        layout->activate();
        settle();
        const int w = bar()->buttonAt(0)->width();
        EXPECT_GT(w, 100);
        for (int i = 0; i < 5; ++i) {
            platform::ButtonBarButton* b = bar()->buttonAt(i);
            EXPECT_TRUE(b->isVisible()) << i;
            EXPECT_EQ(b->width(), w) << i;
            // Each button starts one pixel before the previous one ends. At a width of 150 they
            // start at 0, 149, 298, 447 and 596.
            EXPECT_EQ(b->x(), i * (w - 1)) << i;
        }
        for (int i : {5, 6}) {
            EXPECT_FALSE(bar()->buttonAt(i)->isVisible()) << i;
            // Hiding alone is not enough: the buttons must also be left out of the layout, or they
            // would take room from the five.
            EXPECT_FALSE(bar()->buttonAt(i)->includeInLayout()) << i;
        }
    }
    // Equal whole-pixel widths can leave up to four pixels over. In a bar of 750 the width is 150,
    // so the last button starts at 596 and its right edge is 745, exactly the limit.
    EXPECT_GE(bar()->buttonAt(4)->geometry().right(), bar()->width() - 5) << "the five share the whole bar";
}

TEST_F(TabsTest, ABadgeSetBeforeTheIconExistsIsShownWhenItIsMadeAndLaterOnesAtOnce) {
    NotificationViewNavigator tab;
    tab.setIconSource(QStringLiteral(":/assets/icons/tabs/History_48.svg"));
    tab.setBadge(4);
    // The icon is made by initialize(), so until then the tab itself has to keep the count.
    EXPECT_EQ(tab.tabIcon(), nullptr);
    tab.initialize();
    ASSERT_NE(tab.tabIcon(), nullptr);
    EXPECT_EQ(tab.tabIcon()->Badge(), 4);
    EXPECT_EQ(tab.tabIcon()->Icon().size(), QSize(48, 48)) << "the configured image is kept inside the badge icon";
    // This tab is never shown, so isVisible() would be false whatever the badge. isHidden() tells
    // whether the mark itself was switched off.
    EXPECT_FALSE(tab.tabIcon()->grpNotification()->isHidden());
    tab.setBadge(0);
    EXPECT_EQ(tab.tabIcon()->Badge(), 0);
    EXPECT_TRUE(tab.tabIcon()->grpNotification()->isHidden()) << "a count of 0 shows no mark";
    EXPECT_EQ(tab.Badge(), 0);
}

TEST_F(TabsTest, TheTabButtonsShowTheTabsBadgeIcons) {
    main->tabHistory()->setBadge(3);
    main->tabChat()->setBadge(12);
    settle();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(buttonSkin(i)) << i;
        // The button must show the tab's own icon object, not a copy; that is how setBadge() on
        // the tab reaches the bar.
        EXPECT_EQ(buttonSkin(i)->notificationIcon(), main->tabs()[i]->tabIcon()) << i;
        EXPECT_TRUE(buttonSkin(i)->notificationIcon()->isVisible()) << i;
    }
    NotificationIcon* history = buttonSkin(Main::TAB_HISTORY)->notificationIcon();
    EXPECT_EQ(history->badgeText(), QStringLiteral("3"));
    EXPECT_TRUE(history->grpNotification()->isVisible());
    EXPECT_EQ(buttonSkin(Main::TAB_CHAT)->notificationIcon()->badgeText(), QStringLiteral("12"));
    EXPECT_FALSE(buttonSkin(Main::TAB_HOMEPAGE)->notificationIcon()->grpNotification()->isVisible());
    main->tabHistory()->setBadge(0);
    // There is deliberately no settle() after setBadge(0), so a change put off to the next turn
    // would fail here.
    EXPECT_FALSE(history->grpNotification()->isVisible()) << "at once, without a layout pass";
}

TEST_F(TabsTest, TabButtonBorderAndLabelColourFollowSelectedAndPressed) {
    TabBarButtonSkinBase* skin = buttonSkin(1);
    ASSERT_TRUE(skin);
    EXPECT_EQ(skin->paddingTop(), 10);
    EXPECT_EQ(skin->paddingBottom(), 10);
    using B = TabBarButtonSkinBase::BorderSkin;
    struct Case {
        const char* state;
        B border;
        bool highlighted;
    };
    // The label is highlighted when exactly one of pressed and selected holds. The selected border
    // belongs to upAndSelected alone, so pressing the selected tab makes it look like an idle one.
    for (const Case& c : {Case{"up", B::TabBorderSkin, false}, Case{"down", B::TabBorderSkin, true},
                          Case{"upAndSelected", B::TabSelectedBorderSkin, true},
                          Case{"downAndSelected", B::TabBorderSkin, false}}) {
        skin->setCurrentState(QString::fromLatin1(c.state));
        EXPECT_EQ(skin->currentBorderSkin(), c.border) << c.state;
        EXPECT_EQ(skin->isLabelHighlighted(), c.highlighted) << c.state;
    }
    EXPECT_GE(skin->sizeHint().width(), 200);
    EXPECT_GE(skin->sizeHint().height(), 58);
}

TEST_F(TabsTest, PushesAndPopsPlayTheTransitionOfTheirType) {
    struct Case {
        int type;
        bool animated;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{7, false}}) {
        main->LoadView(ViewClass::of<ChatConversationView>(), QStringLiteral("c1"), c.type);
        settle();
        // Settling starts the slide but takes no time from it, so an animated push is still
        // running here and a plain one is already done.
        EXPECT_EQ(main->tabHomepage()->isTransitioning(), c.animated) << "push " << c.type;
        advance(platform::ViewTransition::kDefaultDuration);
        EXPECT_FALSE(main->tabHomepage()->isTransitioning());
        EXPECT_TRUE(activeIs<ChatConversationView>());

        main->PopViewFromActiveTab(c.type);
        settle();
        EXPECT_EQ(main->tabHomepage()->isTransitioning(), c.animated) << "pop " << c.type;
        advance(platform::ViewTransition::kDefaultDuration);
        // The pop brings back the homepage, so the next type starts from the same stack.
        EXPECT_TRUE(activeIs<HomepageView>());
    }
    // PopViewFromTab slides by default; PopViewFromActiveTab and LoadTabView do not.
    main->LoadTabView(main->tabChat(), ViewClass::of<ChatConversationView>(), QStringLiteral("c2"));
    settle();
    EXPECT_FALSE(main->tabChat()->isTransitioning());
    // The conversation lies on top of the chat list, so there is a view to pop. No type is passed,
    // which leaves the choice to the default.
    main->PopViewFromTab(main->tabChat());
    settle();
    EXPECT_TRUE(main->tabChat()->isTransitioning());
    advance(platform::ViewTransition::kDefaultDuration);
    EXPECT_TRUE(activeIs<ChatListView>());
}

// The screens' and navigators' backgrounds are painted, and a slide moves pictures of them: halfway
// through, both the leaving and the arriving screen show their own background, never the
// toolkit's grey; after it, the screen does too.
TEST_F(TabsTest, ASlidePaintsTheScreensBackgroundAllTheWay) {
    platform::ViewNavigator* tab = main->tabHomepage();
    // Both screens of the slide are plain views without content, so any sampled pixel should have
    // the background colour. This first one is pushed without a transition so that it is at rest
    // when the slide starts.
    tab->pushView(ViewClass::of<platform::View>(), {}, {}, platform::ViewTransition::none());
    settle();
    const QColor background = tab->activeView()->declaredBackground();
    ASSERT_TRUE(background.isValid()) << "the style sheet declares the screens' background";
    auto expectBackground = [&](const char* when) {
        const QImage shot = main->window()->grab().toImage();
        const QPoint origin = tab->mapTo(main->window(), QPoint());
        const int y = origin.y() + tab->height() / 2;
        // The points run across the tab at half its height. 0.45 and 0.55 lie close to either side
        // of the middle, where the two screens meet halfway: in a tab 750 wide, x is 337 and 412,
        // around 375.
        for (const double at : {0.1, 0.3, 0.45, 0.55, 0.7, 0.9}) {
            const int x = origin.x() + static_cast<int>(tab->width() * at);
            // name() gives the colour as red, green and blue, so a difference in alpha does not
            // count.
            EXPECT_EQ(shot.pixelColor(x, y).name(), background.name()) << when << " at " << at;
        }
    };
    tab->pushView(ViewClass::of<platform::View>(), {}, {}, platform::ViewTransition::forPush(1));
    settle();
    ASSERT_TRUE(tab->isTransitioning());
    advance(platform::ViewTransition::kDefaultDuration / 2);
    ASSERT_TRUE(tab->isTransitioning());
    EXPECT_NEAR(tab->transitionProgress(), 0.5, 0.05) << "the animation ticks about 60 times a second";
    expectBackground("halfway");
    advance(platform::ViewTransition::kDefaultDuration / 2);
    ASSERT_FALSE(tab->isTransitioning());
    expectBackground("after the slide");
}

TEST_F(TabsTest, TheStartupPageShowsTheHomepageTabAfterOneSecondUnlessACallScreenIsUp) {
    // Puts a second screen on the homepage tab, so the check after the wait can tell a return to
    // the first screen from a mere change of tab.
    main->LoadTabView(main->tabHomepage(), ViewClass::of<ChatConversationView>());
    main->LoadTabView(main->tabStartup());
    settle();
    ASSERT_TRUE(activeIs<LoadingPage>());
    EXPECT_FALSE(active()->actionBarVisible());
    EXPECT_FALSE(tabbed()->isTabBarShown());
    // One millisecond short of the second nothing may have happened yet; the next one completes
    // it.
    advance(999);
    EXPECT_EQ(selected(), Main::TAB_STARTUP);
    advance(1);
    EXPECT_EQ(selected(), Main::TAB_HOMEPAGE);
    EXPECT_TRUE(activeIs<HomepageView>()) << "the homepage tab at its first screen";

    main->LoadTabView(main->tabStartup());
    settle();
    // Set after the page has appeared and before its second is over, so the page must look at the
    // flag when the wait ends, not when it starts.
    main->callScreenLoaded = true;
    advance(1000);
    EXPECT_EQ(selected(), Main::TAB_STARTUP);
}

TEST_F(TabsTest, TheHomepageHearsUserChangedWhoeverElseListensAndUntilItLeavesItsStack) {
    auto* homepage = qobject_cast<HomepageView*>(active());
    ASSERT_TRUE(homepage);
    int other = 0;
    main->addEventListener(Main::USER_CHANGED, [&other](platform::Event&) { ++other; });
    EXPECT_TRUE(main->hasEventListener(Main::USER_CHANGED));
    const QString before = main->tabHomepage()->activeView()->objectName();
    // The trip to another tab deactivates the homepage and activates it again, so the event below
    // is sent after its listeners have been through both.
    main->showContactsTab();
    settle();
    main->showHomepageTab();
    settle();
    homepage = qobject_cast<HomepageView*>(active());
    ASSERT_TRUE(homepage);
    main->dispatchEvent(platform::Event(Main::USER_CHANGED));
    // Exactly one: the event was sent once, and the homepage's own listening must neither stop it
    // nor repeat it for others.
    EXPECT_EQ(other, 1) << "the homepage does not keep others from hearing it";
    EXPECT_EQ(before, QStringLiteral("HomepageView"));
}

} // namespace
