// The call-mode screen: its rows from each set of the user's numbers, the current mode ticked, a
// pick stored in the live preferences and taken by the next call.
#include "../ShellFixture.h"

#include "Preferences.h"
#include "Softphone.h"
#include "Telephony.h"
#include "User.h"
#include "dto/ContactNumber.h"
#include "enums/DestinationTypes.h"
#include "enums/DiallingModes.h"
#include "platform/net/UrlOpener.h"
#include "platform/storage/EncryptedLocalStore.h"
#include "platform/ui/ItemRenderer.h"
#include "platform/ui/List.h"
#include "platform/ui/ResourceManager.h"
#include "views/AlertPopup.h"
#include "views/PromptPopup.h"
#include "views/settings/CallSettings.h"

namespace {

// Needs no server: each test builds its user by hand with installUser, sets the live preferences,
// opens the screen and picks a row.
class CallSettingsTest : public ShellFixture {
protected:
    void SetUp() override {
        platform::ViewNavigator::setTransitionsEnabled(false);
        ShellFixture::SetUp();
        // The record of opened addresses outlives a test, so an old one could otherwise pass for a
        // call made by this test.
        platform::net::UrlOpener::clearOpened();
    }
    void TearDown() override {
        ShellFixture::TearDown();
        // A softphone switched on here is made here, and goes with the test.
        if (ISoftphone::Instance()) Softphone::resetInstance();
        platform::ViewNavigator::setTransitionsEnabled(true);
    }
    // Fetched again at each call, so a check made after the preferences were reset sees the
    // reloaded ones.
    static Preferences& prefs() { return Preferences::GetCurrentPreferences(QStringLiteral("test")); }
    static QString text(const char* key) {
        return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
    }
    static void installUser(const QList<QPair<int, QString>>& numbers) {
        auto* user = new User;
        QList<ContactNumber*> list;
        for (const auto& [type, display] : numbers) {
            auto* n = new ContactNumber;
            // The number is kept without spaces and the display text with them: "07700 900461" is
            // stored as "07700900461".
            n->setNumber(QString(display).remove(QLatin1Char(' ')));
            n->setDisplayNumber(display);
            n->setDestinationType(type);
            list << n;
        }
        user->setNumbers(list);
        User::setCurrentUser(user);
    }
    CallSettings* open() {
        main->showHomepageTab();
        // QVariant::fromValue copies, so the screen is handed a snapshot of the preferences. The
        // tests read prefs(), so a pick counts once it has reached the live ones.
        main->LoadView(platform::ViewClass::of<CallSettings>(), QVariant::fromValue(Preferences::GetCurrentPreferences(QStringLiteral("homepage"))));
        settle();
        return qobject_cast<CallSettings*>(active());
    }
    static QStringList values(const CallSettings* view) {
        QStringList out;
        for (const ListItem& item : view->listOptions()) out << item.Value;
        return out;
    }
    // Lays the list out first, so that its row widgets exist. Widgets that are hidden or stand for
    // another row are passed over, and the loop ends right after the click, as a pick closes the
    // screen.
    static void pick(CallSettings* view, int index) {
        view->list()->validateNow();
        for (platform::ItemRenderer* r : view->list()->findChildren<platform::ItemRenderer*>()) {
            if (r->itemIndex() != index || !r->isVisible()) continue;
            QTest::mouseClick(r, Qt::LeftButton, {}, r->rect().center());
            settle();
            return;
        }
        ADD_FAILURE() << "no row " << index;
    }
};

TEST_F(CallSettingsTest, TheRowsFollowTheUsersNumbersAndTheSoftphoneSetting) {
    // The phone itself ("1") comes first and "ask" ("0") last, with the softphone ("3") just
    // before it when switched on. In between, each desk number gives "2" and a number of type
    // 2000, 2002 or 2999 gives "4:" and its type. In the last case 3000, 3001 and the softphone's
    // own number give no row, which leaves "4:2999" alone in the middle.
    const struct {
        QList<QPair<int, QString>> numbers;
        bool softphone;
        QStringList values;
    } cases[] = {
        {{}, false, {"1", "0"}},
        {{}, true, {"1", "3", "0"}},
        {{{DestinationTypes::Mobile, "07700 900461"}}, false, {"1", "4:2000", "0"}},
        // Interleaved as the numbers come; every desk number gives the primary device's row.
        {{{DestinationTypes::Mobile, "07700 900461"}, {DestinationTypes::Desk, "2100"}, {2002, "07700 900462"}, {DestinationTypes::Desk, "2101"}},
         true, {"1", "4:2000", "2", "4:2002", "2", "3", "0"}},
        {{{3000, "8000"}, {DestinationTypes::Softphone, "2190"}, {2999, "0161"}, {3001, "x"}}, false, {"1", "4:2999", "0"}},
    };
    for (const auto& c : cases) {
        installUser(c.numbers);
        prefs().IsSoftphoneEnabled = c.softphone;
        // Set in every case, also with the softphone off, so the row has to depend on the switch
        // and not on the endpoint.
        prefs().SoftphoneEndpoint = QStringLiteral("2190");
        CallSettings* view = open();
        ASSERT_TRUE(view);
        EXPECT_EQ(values(view), c.values);
        main->PopViewFromActiveTab();
        settle();
    }
    // Here the visible texts are compared. The softphone row takes 2190 from the endpoint
    // preference, as this user has no softphone number.
    installUser({{DestinationTypes::Mobile, "07700 900461"}, {DestinationTypes::Desk, "2100"}});
    prefs().IsSoftphoneEnabled = true;
    CallSettings* view = open();
    QStringList texts;
    for (const ListItem& item : view->listOptions()) texts << item.Text;
    EXPECT_EQ(texts, (QStringList{text("DiallingModes_LocalDevice"), text("DiallingModes_Linkaro") + " - 07700 900461",
                                  text("DiallingModes_DeskPhone") + " - 2100", text("DiallingModes_SoftPhone") + " - 2190",
                                  "(" + text("AskMeEveryTime") + ")"}));
    EXPECT_EQ(view->title(), text("Settings_MakeCallsFrom"));
}

TEST_F(CallSettingsTest, TheCurrentModeIsTickedAndACallBackOnlyForItsOwnNumber) {
    installUser({{DestinationTypes::Mobile, "07700 900461"}, {2002, "07700 900462"}});
    // The rows are 0 the phone, 1 "4:2000", 2 "4:2002" and 3 "ask", which holds while the
    // softphone is off. A call back to type 2001 or the desk phone matches none of them, so
    // nothing is ticked (-1).
    const struct {
        int mode;
        const char* destinationType;
        int selected;
    } cases[] = {
        {DiallingModes::LocalDevice, "", 0}, {DiallingModes::Linkaro, "2002", 2}, {DiallingModes::Linkaro, "2000", 1},
        {DiallingModes::Linkaro, "2001", -1}, {DiallingModes::Prompt, "", 3}, {DiallingModes::DeskPhone, "", -1},
    };
    for (const auto& c : cases) {
        prefs().DiallingMode = c.mode;
        prefs().LinkaroDestinationType = QString::fromLatin1(c.destinationType);
        CallSettings* view = open();
        EXPECT_EQ(view->list()->selectedIndex(), c.selected) << c.mode << ":" << c.destinationType;
        // A copy, not a reference, so it keeps the values from before the screen closes.
        const Preferences before = prefs();
        main->PopViewFromActiveTab();  // as btnBack: nothing written
        settle();
        EXPECT_EQ(prefs().DiallingMode, before.DiallingMode);
    }
}

TEST_F(CallSettingsTest, APickIsStoredAndTakenByTheNextCall) {
    installUser({{DestinationTypes::Mobile, "07700 900461"}});
    prefs().IsSoftphoneEnabled = false;
    // Starts from a call back to 2000, so that the first pick has both a mode to change and a
    // destination type to clear.
    prefs().DiallingMode = DiallingModes::Linkaro;
    prefs().LinkaroDestinationType = QStringLiteral("2000");
    CallSettings* view = open();
    pick(view, 0);
    EXPECT_FALSE(platform::ViewClass::of<CallSettings>().matches(active())) << "closed";
    EXPECT_EQ(prefs().DiallingMode, DiallingModes::LocalDevice);
    EXPECT_TRUE(prefs().LinkaroDestinationType.isEmpty());
    // Together with dropping the store's caches, this makes the next prefs() read what was saved;
    // otherwise the check could be met from memory.
    Preferences::resetForRestart();
    platform::EncryptedLocalStore::dropCaches();
    EXPECT_EQ(prefs().DiallingMode, DiallingModes::LocalDevice) << "stored";
    Telephony::MakeCall(QStringLiteral("2101"));
    settle();
    // An ASSERT, because last() on an empty list is not allowed.
    ASSERT_FALSE(platform::net::UrlOpener::opened().isEmpty());
    EXPECT_EQ(platform::net::UrlOpener::opened().last().scheme(), QStringLiteral("tel")) << "the phone's own dialler";

    // The pick closed the screen, so it is opened afresh before each further one. Row 1 is now the
    // mobile's call back, and its type has to be written again.
    view = open();
    pick(view, 1);
    EXPECT_EQ(prefs().DiallingMode, DiallingModes::Linkaro);
    EXPECT_EQ(prefs().LinkaroDestinationType, QStringLiteral("2000"));

    // Ask every time: the next call asks.
    view = open();
    // "Ask" is the last row: with one mobile and no softphone there are three, so the index is 2.
    pick(view, static_cast<int>(view->listOptions().size()) - 1);
    EXPECT_EQ(prefs().DiallingMode, DiallingModes::Prompt);
    Telephony::MakeCall(QStringLiteral("2101"));
    settle();
    bool asked = false;
    for (platform::PopUp* p : main->stage()->popUps()) asked = asked || qobject_cast<PromptPopup*>(p);
    EXPECT_TRUE(asked);
}

TEST_F(CallSettingsTest, PickingTheSoftphoneWhenItWasSwitchedOffElsewhereSwitchesItOn) {
    installUser({});
    // On while the screen opens, so that its row exists: the rows are then "1", "3" and "0", and
    // index 1 is the softphone.
    prefs().IsSoftphoneEnabled = true;
    prefs().SoftphoneEndpoint = QStringLiteral("2190");
    CallSettings* view = open();
    prefs().IsSoftphoneEnabled = false;  // switched off while the screen was open
    pick(view, 1);
    // The row stayed although the live setting had changed, so the pick itself has to switch the
    // softphone on again, and the user is told so in an alert.
    EXPECT_TRUE(prefs().IsSoftphoneEnabled);
    EXPECT_EQ(prefs().DiallingMode, DiallingModes::SoftPhone);
    EXPECT_TRUE(prefs().LinkaroDestinationType.isEmpty());
    bool told = false;
    for (platform::PopUp* p : main->stage()->popUps())
        if (auto* a = qobject_cast<AlertPopup*>(p)) told = a->Message() == text("SoftphoneEnabled");
    EXPECT_TRUE(told);
}

} // namespace
