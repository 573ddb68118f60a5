// The notification switches against the simulator: read from the user's record, changed and
// saved with every other member as the server sent it, the higher subscription bits included.
#include "PreferencesScreensFixture.h"

#include "components/ConfigItem.h"
#include "platform/ui/Button.h"
#include "viewModels/NotificationsViewData.h"
#include "views/settings/Notifications.h"

namespace {

using support::FakeReply;

class NotificationsTest : public PreferencesScreensFixture {
protected:
    // The base goes first, since it starts the server whose record is changed below.
    void SetUp() override {
        PreferencesScreensFixture::SetUp();
        QJsonObject& prefs = server.company().preferences();
        // 261 is 256 + 4 + 1: call routing (1) and missed calls (4) are on, chat (2) and voicemail
        // (8) are off, and bit 256 has no switch among the four.
        prefs.insert(QStringLiteral("NotificationSubscriptions"), 256 + 5);
        prefs.insert(QStringLiteral("PreferredCulture"), QStringLiteral("en-GB"));
        prefs.insert(QStringLiteral("Delegates"), QJsonArray{QJsonObject{{"UserID", "u-9"}, {"CanAnswer", true}}});
        // Copied after the inserts, so it also holds whatever the simulator itself put in the
        // record; later comparisons are against the whole object.
        seeded = prefs;
    }
    // Uses EXPECT because gtest's ASSERT macros need a function that returns void. A null return
    // is left for the caller to assert on.
    Notifications* openLoaded() {
        auto* view = openAsTheHubDoes<Notifications>();
        EXPECT_NE(view, nullptr);
        if (view) {
            EXPECT_TRUE(waitUntil([view] { return view->isLoaded(); }));
        }
        return view;
    }
    // Listed in bit order 1, 2, 4, 8, so a value can be read off from left to right: 5 gives true,
    // false, true, false.
    static QList<bool> switches(Notifications* v) {
        return {v->cfgCallRouting()->isChecked(), v->cfgChat()->isChecked(), v->cfgMissedCall()->isChecked(),
                v->cfgVoicemail()->isChecked()};
    }
    QJsonObject seeded;
};

TEST_F(NotificationsTest, ShowsTheFourBitsSavesTheChangeAndKeepsEverythingElse) {
    Notifications* view = openLoaded();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->title(), text("Notifications"));
    EXPECT_FALSE(view->tabBarVisible());
    EXPECT_EQ(switches(view), (QList<bool>{true, false, true, false})) << "5: call routing and missed calls";
    EXPECT_EQ(requestsTo(QStringLiteral("GET"), preferencesPath()), 1);
    EXPECT_EQ(UserPreferences::CurrentPrefs(), nullptr) << "the screen's own copy does not become current on reading";
    screenshot(QStringLiteral("notifications.png"));

    // Starting from 5, chat adds 2, call routing takes away 1 and voicemail adds 8, while missed
    // calls keeps its 4. That leaves 14 in the low bits.
    view->cfgChat()->setIsChecked(true);
    view->cfgCallRouting()->setIsChecked(false);
    view->cfgVoicemail()->setIsChecked(true);
    EXPECT_TRUE(view->viewData()->EnableChatNotification()) << "the rows are bound to the view data";
    click(view->btnSave());
    // The screen closes once the save has succeeded, so its going is the signal that the server's
    // record can be compared.
    ASSERT_TRUE(waitUntil([this] { return !activeIs<Notifications>(); }));

    QJsonObject expected = seeded;
    expected.insert(QStringLiteral("NotificationSubscriptions"), 256 + 2 + 4 + 8);
    EXPECT_EQ(server.company().preferences(), expected) << "the record goes back whole, unknown members and bit 256 kept";
    ASSERT_NE(UserPreferences::CurrentPrefs(), nullptr);
    EXPECT_EQ(UserPreferences::CurrentPrefs()->NotificationSubscriptions(), 256 + 14);
}

TEST_F(NotificationsTest, SavingUnchangedStillSendsAndKeepsTheHighBits) {
    // 31 is the four switches (15) plus bit 16. It replaces the seeded value before the screen
    // opens, so seeded no longer matches the server and the test looks at this one member.
    server.company().preferences().insert(QStringLiteral("NotificationSubscriptions"), 31);
    Notifications* view = openLoaded();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(switches(view), (QList<bool>{true, true, true, true}));
    click(view->btnSave());
    ASSERT_TRUE(waitUntil([this] { return !activeIs<Notifications>(); }));
    EXPECT_EQ(requestsTo(QStringLiteral("PUT"), preferencesPath()), 1);
    EXPECT_EQ(server.company().preferences().value(QStringLiteral("NotificationSubscriptions")).toInt(), 31);
}

TEST_F(NotificationsTest, SaveBeforeTheReplyOrAfterAnEmptyOneSendsNothing) {
    // The reply held back: Save meanwhile has nothing to send.
    server.enqueue(preferencesPath(), FakeReply::json(QJsonDocument(seeded).toJson()).after(600));
    // openLoaded() will not do here: it would wait for the very reply that Save has to come
    // before.
    auto* view = openAsTheHubDoes<Notifications>();
    ASSERT_NE(view, nullptr);
    click(view->btnSave());
    ASSERT_TRUE(waitUntil([view] { return view->isLoaded(); }));
    // A request that must not come cannot be waited for, so a stray PUT is given time to arrive
    // before the count.
    linger();
    EXPECT_EQ(requestsTo(QStringLiteral("PUT"), preferencesPath()), 0);
    main->PopViewFromActiveTab();
    settle();

    // An empty reply: nothing was read, so nothing can be saved over the server's record.
    server.enqueue(preferencesPath(), FakeReply::json(QByteArray()));
    view = openAsTheHubDoes<Notifications>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitUntil([this] { return requestsTo(QStringLiteral("GET"), preferencesPath()) == 2; }));
    linger();
    // A switch moved with no record behind it must neither be sent by Save nor make Back ask.
    view->cfgChat()->setIsChecked(true);
    click(view->btnSave());
    linger();
    EXPECT_FALSE(view->isLoaded());
    EXPECT_EQ(requestsTo(QStringLiteral("PUT"), preferencesPath()), 0);
    EXPECT_EQ(server.company().preferences(), seeded);
    click(view->btnBack());
    settle();
    EXPECT_EQ(openPopup<UnsavedDataPopup>(), nullptr);
    EXPECT_FALSE(activeIs<Notifications>());
}

TEST_F(NotificationsTest, AFailedSaveStaysOpenAndTheNextSaveGoesThrough) {
    Notifications* view = openLoaded();
    ASSERT_NE(view, nullptr);
    view->cfgVoicemail()->setIsChecked(true);
    server.setFault(QStringLiteral("SetUserPreferences"), qsvsim::Fault{0, 500, {}});
    click(view->btnSave());
    ASSERT_TRUE(waitUntil([this] { return !stripText().isEmpty(); }));
    EXPECT_TRUE(activeIs<Notifications>());
    EXPECT_EQ(stripText(), text("ServerError"));
    // Still null from SetUp: a refused save must not make the record current.
    EXPECT_EQ(UserPreferences::CurrentPrefs(), nullptr);
    EXPECT_TRUE(view->cfgVoicemail()->isChecked()) << "the switches as the user left them";
    EXPECT_EQ(view->loadingDimmer(), nullptr);

    // The same screen with its switch still on: the second Save sends 261 + 8 = 269 without the
    // user setting anything again.
    server.clearFaults();
    click(view->btnSave());
    ASSERT_TRUE(waitUntil([this] { return !activeIs<Notifications>(); }));
    EXPECT_EQ(server.company().preferences().value(QStringLiteral("NotificationSubscriptions")).toInt(), 256 + 5 + 8);
}

TEST_F(NotificationsTest, BackAsksOnlyWhileASwitchDiffersFromTheRecord) {
    Notifications* view = openLoaded();
    ASSERT_NE(view, nullptr);
    // On and off again ends at the recorded value. Back goes by the values, not by whether a
    // switch was touched.
    view->cfgChat()->setIsChecked(true);
    view->cfgChat()->setIsChecked(false);
    click(view->btnBack());
    settle();
    EXPECT_EQ(openPopup<UnsavedDataPopup>(), nullptr);
    EXPECT_FALSE(activeIs<Notifications>());

    view = openLoaded();
    ASSERT_NE(view, nullptr);
    view->cfgChat()->setIsChecked(true);
    click(view->btnBack());
    settle();
    auto* prompt = openPopup<UnsavedDataPopup>();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->Message(), text("DiscardChangesWarning"));
    EXPECT_TRUE(activeIs<Notifications>());
    // Dispatched on the prompt directly, so this tests that the screen answers the event by saving
    // and closing: 261 + 2 = 263.
    prompt->dispatchEvent(platform::Event(UnsavedDataPopup::ON_SAVE));
    prompt->close();
    ASSERT_TRUE(waitUntil([this] { return !activeIs<Notifications>(); }));
    EXPECT_EQ(server.company().preferences().value(QStringLiteral("NotificationSubscriptions")).toInt(), 256 + 5 + 2);
}

} // namespace
