// The presence-profile editor against the simulator's demo company: new profiles built through
// the option screens, existing ones loaded, changed, saved and deleted, the unsaved-changes
// prompt, and what the client must not lose of a profile it cannot fully read.
#include "PresenceFixture.h"

#include "components/CollapsingLabel.h"
#include "components/UnsavedDataPopup.h"
#include "platform/ui/DataGroup.h"
#include "platform/ui/Label.h"
#include "views/AlertPopup.h"
#include "views/ConfirmationPopup.h"
#include "views/HomepageView.h"
#include "views/presence/ChatOptionsView.h"
#include "views/presence/ChooseProfile.h"
#include "views/presence/DndOptionsView.h"
#include "views/presence/RoutingOptionsView.h"
#include "views/presence/UcdOptionsView.h"

#include <QJsonDocument>
#include <QPointer>
#include <QSet>

namespace {

using support::FakeReply;

// Helpers for reading the editor's summary rows and stepping into its option screens. The
// navigator destroys the editor when another screen opens and makes a new one on return, so tests
// fetch it again with editor() after each visit; a pointer kept from before would dangle.
class EditProfileTest : public PresenceFixture {
protected:
    // Without a style only the text is compared. The row's object name goes into the failure
    // message, since several rows are checked by the same line.
    static void expectSummary(ConfigItem* row, const QString& value, const char* style = nullptr) {
        EXPECT_EQ(row->value().toString(), value) << row->objectName().toStdString();
        if (style) {
            EXPECT_EQ(row->valueStyle(), QString::fromLatin1(style)) << row->objectName().toStdString();
        }
    }
    // Gives null when the tap opened nothing or a view of another type, so callers assert the
    // result before they use it.
    template <class T>
    T* openRow(ConfigItem* row) {
        tap(row);
        return qobject_cast<T*>(active());
    }
    // This only says that some other view is active. An option screen on top of the editor would
    // satisfy it as well, so it is meaningful only after a save, a delete or a back from the
    // editor itself.
    bool popped() const { return !activeIs<EditProfile>(); }
    // Reduces the routing states to the destination types switched on; order and duplicates drop
    // out. With 21 entries of which only 1000 and 2000 are enabled the result is {1000, 2000}.
    static QSet<int> enabledDestinations(const QJsonObject& vux) {
        QSet<int> out;
        for (const QJsonValue& s : vux.value(QStringLiteral("RoutingStates")).toArray())
            if (s.toObject().value(QStringLiteral("Enabled")).toBool()) out.insert(s.toObject().value(QStringLiteral("DestinationType")).toInt());
        return out;
    }
};

TEST_F(EditProfileTest, ANewProfileBuiltThroughTheFourOptionScreensIsStoredAsChosen) {
    EditProfile* view = openEditor();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->title(), text("Presence_NewProfile"));
    EXPECT_FALSE(view->tabBarVisible());
    EXPECT_FALSE(view->btnDelete()->isVisibleTo(view));
    // A new profile starts from defaults and not from blanks: each row already has a summary
    // before anything is chosen.
    expectSummary(view->cfgDnd(), text("Off"), "error");
    expectSummary(view->cfgUcd(), text("Accept"), "success");
    expectSummary(view->cfgChat(), text("Notify"), "success");
    expectSummary(view->cfgRouting(), QStringLiteral("Desk"));
    // Kept to compare identity later: the model has to outlive the editor that shows it.
    PresenceProfileViewData* model = view->viewData();
    type(view->cfgName(), QStringLiteral("Training"));
    type(view->cfgAdditionalInfo(), QStringLiteral("At the training centre"));
    // QPointer turns null when the widget is destroyed, which is how the test can tell that the
    // first editor is gone.
    QPointer<EditProfile> first(view);

    // A new profile's do-not-disturb is off with message 0: the screen preselects "ask me".
    auto* dnd = openRow<DndOptionsView>(view->cfgDnd());
    ASSERT_NE(dnd, nullptr);
    // The server's four messages come first, then the two fixed choices. "On holiday" is the
    // second message, which is why the stored MessageNo further down is 2.
    EXPECT_EQ(labels(dnd->listDnd()), (QStringList{"In a meeting", "On holiday", "At lunch", "Off sick", text("AskMeEveryTime"), text("Off")}));
    EXPECT_EQ(dnd->listDnd()->selectedIndex(), 4);
    tapRow(dnd->listDnd(), QStringLiteral("On holiday"));
    // The navigator made the editor again: the same model, the typed texts kept.
    view = editor();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(view->viewData(), model);
    EXPECT_EQ(view->cfgName()->value().toString(), QStringLiteral("Training"));
    EXPECT_EQ(view->cfgAdditionalInfo()->value().toString(), QStringLiteral("At the training centre"));
    expectSummary(view->cfgDnd(), QStringLiteral("On holiday"), "success");

    // The routing list takes several choices, so a tap on a row does not leave the screen as it
    // does on the other three; btnBack brings the editor back with the choices.
    auto* routing = openRow<RoutingOptionsView>(view->cfgRouting());
    ASSERT_NE(routing, nullptr);
    EXPECT_EQ(labels(routing->listVuxDevices()), (QStringList{"Desk (2100)", "Softphone (2190)", "Mobile (07700 900461)"}));
    // Only the first device is selected, in line with the "Desk" summary. The tap below adds the
    // mobile to it and does not replace it.
    EXPECT_EQ(routing->listVuxDevices()->selectedIndices(), QList<int>{0});
    tapRow(routing->listVuxDevices(), QStringLiteral("Mobile (07700 900461)"));
    tap(routing->btnBack());
    view = editor();
    ASSERT_NE(view, nullptr);
    expectSummary(view->cfgRouting(), QStringLiteral("Desk, Mobile"));

    auto* ucd = openRow<UcdOptionsView>(view->cfgUcd());
    ASSERT_NE(ucd, nullptr);
    tapRow(ucd->listUcd(), text("Divert"));
    view = editor();
    auto* chat = openRow<ChatOptionsView>(view->cfgChat());
    ASSERT_NE(chat, nullptr);
    // The chat screen's list is also called listUcd; it holds the chat choices.
    tapRow(chat->listUcd(), text("DoNotNotify"));
    view = editor();
    ASSERT_NE(view, nullptr);
    expectSummary(view->cfgUcd(), text("Divert"), "error");
    expectSummary(view->cfgChat(), text("DoNotNotify"), "error");

    tap(view->btnSave());
    ASSERT_TRUE(waitUntil([&] { return popped(); }));
    EXPECT_EQ(requestsTo(QStringLiteral("POST presenceprofile")), 1);
    const QJsonObject stored = storedProfileNamed(QStringLiteral("Training"));
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_EQ(stored.value("AdditionalInfo").toString(), QStringLiteral("At the training centre"));
    // The settings in the order they were made, each as chosen.
    QStringList kinds;
    // The type string carries a namespace after the kind, so kindName is used to compare the kinds
    // alone. There are five entries for four rows because the forwarding one has no row in the
    // editor.
    for (const QJsonValue& s : stored.value("PresenceDetailState").toArray())
        kinds << BasePresenceSetting::kindName(s.toObject().value("__type").toString());
    EXPECT_EQ(kinds, (QStringList{"chatpresencedetailstate", "vuxpresencedetailstate", "dndpresencedetailstate",
                                  "forwardpresencedetailstate", "ucdpresencedetailstate"}));
    const QJsonObject dndSet = setting(stored, "dndpresencedetailstate");
    // The whole object is compared, so a missing or an extra member fails too. The type is copied
    // from the stored entry itself and is thereby left out of the comparison.
    EXPECT_EQ(dndSet, (QJsonObject{{"__type", dndSet.value("__type")}, {"Enabled", true}, {"State", true}, {"MessageNo", 2}, {"Prompt", false}}));
    EXPECT_EQ(setting(stored, "ucdpresencedetailstate").value("Available"), QJsonValue(false));
    EXPECT_EQ(setting(stored, "chatpresencedetailstate").value("Available"), QJsonValue(false));
    // Nothing on the screens sets forwarding, so this is the entry a new profile gets by default:
    // enabled, with state 0.
    const QJsonObject forward = setting(stored, "forwardpresencedetailstate");
    EXPECT_TRUE(forward.value("Enabled").toBool());
    EXPECT_EQ(forward.value("State").toInt(), 0);
    const QJsonObject vux = setting(stored, "vuxpresencedetailstate");
    EXPECT_TRUE(vux.value("Enabled").toBool());
    EXPECT_TRUE(vux.value("State").toBool());
    // Destinations that were not chosen are stored as well, switched off: 21 entries, of which
    // only the two for desk and mobile are enabled.
    EXPECT_EQ(vux.value("RoutingStates").toArray().size(), 21);
    EXPECT_EQ(enabledDestinations(vux), (QSet<int>{1000, 2000}));
    // The user's list holds it under the id the server gave.
    PresenceProfile* mine = userProfile(stored.value("Id").toString());
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->Name(), QStringLiteral("Training"));
    // The demo user starts with six profiles, so the new one makes seven. The delete test counts
    // down from the same six to five.
    EXPECT_EQ(User::CurrentUser()->PresenceProfiles().size(), 7);
}

TEST_F(EditProfileTest, AnExistingProfileWaitsForItsReplyThenKeepsWhatTheClientDoesNotKnow) {
    // The stored profile is the baseline for the comparison at the end. The check below makes sure
    // it really has an entry of a kind the client does not know; without one the test would prove
    // nothing.
    const QJsonObject before = storedProfile(FOCUS_TIME);
    ASSERT_FALSE(setting(before, "ringtonepresencedetailstate").isEmpty());
    // The reply is held back for 1.5 seconds so that the loading state lasts long enough to be
    // examined.
    qsvsim::Fault slow;
    slow.delayMs = 1500;
    server.setFault(QStringLiteral("GetPresenceProfile"), slow);
    EditProfile* view = openEditor(userProfile(FOCUS_TIME));
    ASSERT_NE(view, nullptr);
    // The title comes from the profile in the user's list, so it is there before the reply is.
    EXPECT_EQ(view->title(), QStringLiteral("Focus time"));
    EXPECT_TRUE(view->btnDelete()->isVisibleTo(view));
    // Until the reply: the rows say so and nothing opens, saves or deletes.
    for (ConfigItem* row : {view->cfgDnd(), view->cfgRouting(), view->cfgUcd(), view->cfgChat()}) {
        expectSummary(row, text("Presence_Loading"));
        EXPECT_FALSE(row->isEnabled());
        QTest::mouseClick(row, Qt::LeftButton);
    }
    EXPECT_FALSE(view->btnSave()->isEnabled());
    EXPECT_FALSE(view->cfgName()->isEnabled());
    // Called directly because the button is disabled: Save itself has to refuse while the profile
    // is not loaded.
    view->Save();
    QTest::mouseClick(view->btnDelete(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(activeIs<EditProfile>());
    EXPECT_EQ(support::openPopup<ConfirmationPopup>(), nullptr);
    EXPECT_EQ(requestsTo(QStringLiteral("PUT presenceprofile/") + FOCUS_TIME), 0);

    // The editor is looked up on each pass and tested for null first, as it may be replaced while
    // waiting.
    ASSERT_TRUE(waitUntil([&] { return editor() && editor()->viewData()->loaded(); }));
    server.clearFault(QStringLiteral("GetPresenceProfile"));
    view = editor();
    expectSummary(view->cfgDnd(), QStringLiteral("In a meeting"), "success");
    expectSummary(view->cfgUcd(), text("Divert"), "error");
    expectSummary(view->cfgChat(), text("Notify"), "success");
    expectSummary(view->cfgRouting(), QStringLiteral("Desk, Mobile"));
    EXPECT_EQ(view->cfgAdditionalInfo()->value().toString(), QStringLiteral("Heads down, chat if urgent"));

    type(view->cfgAdditionalInfo(), QStringLiteral("Heads down until noon"));
    auto* chat = openRow<ChatOptionsView>(view->cfgChat());
    ASSERT_NE(chat, nullptr);
    // The screen has to preselect what the summary said: index 0 is "Notify".
    EXPECT_EQ(chat->listUcd()->selectedIndex(), 0);
    tapRow(chat->listUcd(), text("DoNotNotify"));
    tap(editor()->btnSave());
    ASSERT_TRUE(waitUntil([&] { return popped(); }));

    // On the server: exactly the two edits, the unknown kind and the unknown member as they came.
    QJsonObject expected = before;
    expected.insert("AdditionalInfo", QStringLiteral("Heads down until noon"));
    QJsonArray entries = expected.value("PresenceDetailState").toArray();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // toObject() gives a copy, so the changed entry has to be put back into the array, and
        // below the array back into the profile.
        QJsonObject s = entries[i].toObject();
        if (BasePresenceSetting::kindName(s.value("__type").toString()) == QLatin1String("chatpresencedetailstate")) {
            s.insert("Available", false);
            entries[i] = s;
        }
    }
    expected.insert("PresenceDetailState", entries);
    // Comparing the complete profile catches anything lost, added or reordered, not only the two
    // fields that were edited.
    EXPECT_EQ(storedProfile(FOCUS_TIME), expected) << QJsonDocument(storedProfile(FOCUS_TIME)).toJson().toStdString();
    ASSERT_NE(userProfile(FOCUS_TIME), nullptr);
    EXPECT_EQ(userProfile(FOCUS_TIME)->AdditionalInfo(), QStringLiteral("Heads down until noon"));
}

TEST_F(EditProfileTest, DeleteAsksFirstAndACancelKeepsTheProfile) {
    EditProfile* view = openLoaded(LUNCH);
    ASSERT_NE(view, nullptr);
    tap(view->btnDelete());
    ConfirmationPopup* confirm = support::openPopup<ConfirmationPopup>();
    ASSERT_NE(confirm, nullptr);
    // Cancelling must neither send a request nor leave the editor.
    tap(confirm->btnCancel());
    EXPECT_TRUE(activeIs<EditProfile>());
    EXPECT_EQ(requestsTo(QStringLiteral("DELETE presenceprofile/") + LUNCH), 0);

    tap(editor()->btnDelete());
    confirm = support::openPopup<ConfirmationPopup>();
    ASSERT_NE(confirm, nullptr);
    tap(confirm->btnConfirm());
    ASSERT_TRUE(waitUntil([&] { return popped(); }));
    // The button was tapped twice but confirmed once, so exactly one request is expected.
    EXPECT_EQ(requestsTo(QStringLiteral("DELETE presenceprofile/") + LUNCH), 1);
    EXPECT_TRUE(storedProfile(LUNCH).isEmpty());
    // Three places have to agree: the server no longer stores it, the user's list no longer finds
    // it, and the count drops from six to five.
    EXPECT_EQ(userProfile(LUNCH), nullptr);
    EXPECT_EQ(User::CurrentUser()->PresenceProfiles().size(), 5);
}

TEST_F(EditProfileTest, BackWithChangesOffersToSaveToDiscardOrToStay) {
    // A name typed and erased again is no change.
    EditProfile* view = openEditor();
    // The comparison is with the values at opening, not with whether a key was pressed, so back
    // leaves at once without asking.
    type(view->cfgName(), QStringLiteral("x"));
    type(view->cfgName(), QString());
    tap(view->btnBack());
    EXPECT_EQ(support::openPopup<UnsavedDataPopup>(), nullptr);
    EXPECT_TRUE(popped());

    // Read from the server before the loop, as the value that "stay" and "discard" must leave in
    // place.
    const QString info = storedProfile(LUNCH).value("AdditionalInfo").toString();
    // "save" has to come last. It changes the stored message, after which typing "Back at 3pm"
    // would be no change and no prompt would open.
    for (const char* choice : {"stay", "discard", "save"}) {
        SCOPED_TRACE(choice);
        view = openLoaded(LUNCH);
        ASSERT_NE(view, nullptr);
        type(view->cfgAdditionalInfo(), QStringLiteral("Back at 3pm"));
        tap(view->btnBack());
        UnsavedDataPopup* prompt = support::openPopup<UnsavedDataPopup>();
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->Message(), text("Presence_DiscardChangesWarning"));
        const QString c = QString::fromLatin1(choice);
        tap(c == u"stay" ? prompt->cancelLabel() : c == u"discard" ? prompt->discardLabel() : prompt->saveLabel());
        if (c == u"stay") {
            EXPECT_TRUE(activeIs<EditProfile>());
            EXPECT_EQ(editor()->cfgAdditionalInfo()->value().toString(), QStringLiteral("Back at 3pm"));
            // Staying leaves the editor open, so it is popped here without the back button to give
            // the next round a clean start.
            main->PopViewFromActiveTab();
            settle();
        } else {
            ASSERT_TRUE(waitUntil([&] { return popped(); }));
        }
        // Only the "save" round may change the server's copy; the other two still have to find the
        // original text.
        EXPECT_EQ(storedProfile(LUNCH).value("AdditionalInfo").toString(), c == u"save" ? QStringLiteral("Back at 3pm") : info);
    }
}

TEST_F(EditProfileTest, ARefusedOrFailedSaveKeepsTheScreenAndTheUsersList) {
    EditProfile* view = openLoaded(LUNCH);
    ASSERT_NE(view, nullptr);
    // The pointer is kept so that the later checks can tell whether the list's own object was
    // replaced, not merely whether its values match.
    PresenceProfile* listed = userProfile(LUNCH);
    // The server refuses a do-not-disturb message it does not have.
    DndPresenceSetting* dnd = view->viewData()->profile()->DndSetting();
    // Set on the model directly, because the option screen offers only messages that exist and 99
    // is not one of them.
    dnd->setEnabled(true);
    dnd->setState(true);
    dnd->setMessageNo(99);
    tap(view->btnSave());
    // The server's refusal names the number, so finding 99 in the strip shows that its own text
    // reached the user.
    ASSERT_TRUE(waitUntil([&] { return stripText().contains(QStringLiteral("99")); })) << stripText().toStdString();
    EXPECT_TRUE(activeIs<EditProfile>());
    // The loading overlay has to be gone after a refusal, or the user could not correct the entry
    // and try again.
    EXPECT_EQ(editor()->loadingDimmer(), nullptr);
    EXPECT_EQ(userProfile(LUNCH), listed);
    EXPECT_EQ(setting(storedProfile(LUNCH), "dndpresencedetailstate").value("MessageNo").toInt(), 0);

    // A failing server, and a second tap while the first save is on its way: one request each.
    dnd->setMessageNo(3);
    // The delay keeps the first save under way while the second is called; without it the two
    // might simply run one after the other.
    qsvsim::Fault failing;
    failing.status = 500;
    failing.delayMs = 500;
    server.setFault(QStringLiteral("SavePresenceProfile"), failing);
    // The refused save above was a PUT to the same address and would otherwise be counted below.
    server.clearRequests();
    // The strip may still show the refusal, so the wait below looks for a text that is neither
    // empty nor this one.
    const QString refused = stripText();
    view->Save();
    view->Save();
    ASSERT_TRUE(waitUntil([&] { return !stripText().isEmpty() && stripText() != refused; })) << stripText().toStdString();
    EXPECT_EQ(stripText(), text("ServerError"));
    EXPECT_EQ(requestsTo(QStringLiteral("PUT presenceprofile/") + LUNCH), 1);
    EXPECT_TRUE(activeIs<EditProfile>());
    EXPECT_EQ(userProfile(LUNCH), listed);

    // With the fault gone the same screen saves without retyping: message 3 survived the failed
    // attempt and arrives both at the server and in the list.
    server.clearFault(QStringLiteral("SavePresenceProfile"));
    tap(editor()->btnSave());
    ASSERT_TRUE(waitUntil([&] { return popped(); }));
    EXPECT_EQ(setting(storedProfile(LUNCH), "dndpresencedetailstate").value("MessageNo").toInt(), 3);
    ASSERT_NE(userProfile(LUNCH), nullptr);
    EXPECT_EQ(userProfile(LUNCH)->DndSetting()->MessageNo(), 3);
}

TEST_F(EditProfileTest, TheProfileInForceEditedFromTheChooserShowsOnTheHomepageAndInTheList) {
    User* user = User::CurrentUser();
    ASSERT_EQ(user->Presence()->Id(), QString::fromLatin1(AVAILABLE));
    auto* home = qobject_cast<HomepageView*>(active());
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->lblPresenceName()->text(), QStringLiteral("Available"));
    // The profile has no message of its own yet, so the homepage invites the user to add one.
    EXPECT_EQ(home->lblPresenceInfo()->text(), text("Profile_AddPersonalMessage"));

    // The homepage's presence panel opens the chooser; the ticked row's edit control the editor.
    QTest::mouseClick(home->pnlPresenceSummary(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    settle();
    auto* chooser = qobject_cast<ChooseProfile*>(active());
    ASSERT_NE(chooser, nullptr);
    // The chooser fetches the profiles each time it is shown. This is the first fetch; the one
    // after the save makes it two.
    ASSERT_TRUE(waitUntil([&] { return requestsTo(QStringLiteral("GET presenceprofile")) == 1; }));
    const int ticked = chooser->listProfiles()->selectedIndex();
    ASSERT_GE(ticked, 0);
    // value() gives an empty string for an index out of range, so a wrong index fails the check
    // instead of crashing.
    ASSERT_EQ(labels(chooser->listProfiles()).value(ticked), QStringLiteral("Available"));
    platform::ItemRenderer* row = chooser->listProfiles()->dataGroup()->rendererAt(ticked);
    ASSERT_NE(row, nullptr);
    // The edit control is a button inside the row's renderer and is found by its object name;
    // tapping the row itself would be a different action.
    auto* edit = row->findChild<platform::Button*>(QStringLiteral("btnInfo"));
    ASSERT_NE(edit, nullptr);
    tap(edit);
    ASSERT_TRUE(waitUntil([&] { return editor() && editor()->viewData()->loaded(); }));

    // Renamed, a message given and do-not-disturb switched on through its option screen.
    EditProfile* view = editor();
    type(view->cfgName(), QStringLiteral("Available in the lab"));
    type(view->cfgAdditionalInfo(), QStringLiteral("In the lab today"));
    // Only the name and message are typed in the editor; do-not-disturb goes through its screen,
    // so the edits have to survive the editor being made again.
    auto* dnd = openRow<DndOptionsView>(view->cfgDnd());
    ASSERT_NE(dnd, nullptr);
    tapRow(dnd->listDnd(), QStringLiteral("In a meeting"));
    view = editor();
    ASSERT_NE(view, nullptr);
    expectSummary(view->cfgDnd(), QStringLiteral("In a meeting"), "success");
    tap(view->btnSave());

    // Back on the chooser: the list shows the new name, still ticked as the profile in force,
    // also once its own fetch of the profiles has been answered.
    ASSERT_TRUE(waitUntil([&] { return activeIs<ChooseProfile>(); }));
    ASSERT_TRUE(waitUntil([&] { return requestsTo(QStringLiteral("GET presenceprofile")) == 2; }));
    chooser = qobject_cast<ChooseProfile*>(active());
    ASSERT_NE(chooser, nullptr);
    const QStringList listed = labels(chooser->listProfiles());
    EXPECT_FALSE(listed.contains(QStringLiteral("Available")));
    // With nothing ticked the index is -1 and value() gives an empty string, so losing the tick
    // fails here as well.
    ASSERT_EQ(listed.value(chooser->listProfiles()->selectedIndex()), QStringLiteral("Available in the lab"));
    // This address is the one that puts a profile in force. Editing the current profile must not
    // send it, even though the homepage changes.
    EXPECT_EQ(requestsTo(QStringLiteral("PUT user/") + user->ID() + QStringLiteral("/presenceprofile")), 0) << "nothing was applied";

    // And on the homepage: the profile's new name and its message.
    tap(chooser->btnBack());
    // Fetched again after the navigation, since the homepage view from the start of the test may
    // no longer exist.
    home = qobject_cast<HomepageView*>(active());
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->lblPresenceName()->text(), QStringLiteral("Available in the lab"));
    EXPECT_EQ(home->lblPresenceInfo()->text(), QStringLiteral("In the lab today"));
    EXPECT_EQ(user->Presence()->Id(), QString::fromLatin1(AVAILABLE));
    // The message has to arrive in two places: on the presence itself and in the user's temporary
    // info.
    EXPECT_EQ(user->Presence()->AdditionalInfo(), QStringLiteral("In the lab today"));
    EXPECT_EQ(user->PresenceTemporaryInfo(), QStringLiteral("In the lab today"));
    // "In a meeting" is the first of the server's messages, hence number 1 both here and in the
    // stored profile.
    EXPECT_EQ(user->Presence()->DndSetting()->MessageNo(), 1);
    EXPECT_EQ(setting(storedProfile(AVAILABLE), "dndpresencedetailstate").value("MessageNo").toInt(), 1);
    EXPECT_EQ(storedProfile(AVAILABLE).value("Name").toString(), QStringLiteral("Available in the lab"));
    // Held apart: a new list (as the choosing screen fetches one) leaves the presence whole.
    EXPECT_NE(user->Presence(), userProfile(AVAILABLE));
    // An empty list is the hardest case, as no entry with this id is left from which the presence
    // could take its name.
    user->setPresenceProfiles({});
    settle();
    EXPECT_EQ(user->Presence()->Name(), QStringLiteral("Available in the lab"));
}

TEST_F(EditProfileTest, ProfilesTheClientCannotFullyReadAreShownAndSentBackWhole) {
    const QString ns = QStringLiteral(":#Veltro.Tolvane.WCF.Types.Client.PresenceProfiles");
    // The members are taken by value, so adding the type touches only this copy. The type is the
    // kind followed directly by the namespace, the form that kindName takes apart.
    auto entry = [&](const char* kind, QJsonObject members) {
        members.insert("__type", QString(QLatin1String(kind) + ns));
        return members;
    };
    const QString longText = QString(5000, QLatin1Char('w'));
    // The four strings after the body are the summaries expected on the editor's rows.
    struct Case {
        const char* name;
        QJsonObject body;
        QString dnd, ucd, chat, routing;
    };
    const QString unknown = text("Unknown");
    // An aspect without an entry reads as "no change". Of two entries for one aspect the first
    // counts, so Available true followed by false shows "Accept". Destinations 1001 and 2003 match
    // none of the user's devices and give "not set", while message 42 is in no list and gives
    // "unknown".
    const Case cases[] = {
        {"no settings", {{"Id", LUNCH}, {"Name", "Lunch"}, {"PresenceDetailState", QJsonArray{}}}, noChange(), noChange(), noChange(), noChange()},
        {"no list", {{"Id", LUNCH}, {"Name", "Lunch"}}, noChange(), noChange(), noChange(), noChange()},
        {"one aspect",
         {{"Id", LUNCH}, {"Name", "Lunch"}, {"PresenceDetailState", QJsonArray{entry("dndpresencedetailstate", {{"Enabled", true}, {"State", true}, {"MessageNo", 3}})}}},
         QStringLiteral("At lunch"), noChange(), noChange(), noChange()},
        {"two of one aspect",
         {{"Id", LUNCH}, {"Name", "Lunch"}, {"PresenceDetailState", QJsonArray{entry("ucdpresencedetailstate", {{"Enabled", true}, {"Available", true}}),
                                                                               entry("ucdpresencedetailstate", {{"Enabled", true}, {"Available", false}})}}},
         noChange(), text("Accept"), noChange(), noChange()},
        {"devices the user does not have",
         {{"Id", LUNCH}, {"Name", "Lunch"}, {"PresenceDetailState", QJsonArray{entry("vuxpresencedetailstate", {{"Enabled", true}, {"State", true},
              {"RoutingStates", QJsonArray{QJsonObject{{"DestinationType", 1001}, {"Enabled", true}}, QJsonObject{{"DestinationType", 2003}, {"Enabled", true}}}}})}}},
         noChange(), noChange(), noChange(), text("NotSet")},
        {"a message no list holds",
         {{"Id", LUNCH}, {"Name", "Lunch"}, {"PresenceDetailState", QJsonArray{entry("dndpresencedetailstate", {{"Enabled", true}, {"State", true}, {"MessageNo", 42}})}}},
         unknown, noChange(), noChange(), noChange()},
        {"a name and message of 5000 characters", {{"Id", LUNCH}, {"Name", longText}, {"AdditionalInfo", longText}, {"PresenceDetailState", QJsonArray{}}},
         noChange(), noChange(), noChange(), noChange()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The queued reply answers the next load in place of the stored profile, so every case
        // starts from its own body.
        server.enqueue(QStringLiteral("presenceprofile/") + LUNCH, FakeReply::json(QJsonDocument(c.body).toJson(QJsonDocument::Compact)));
        EditProfile* view = openLoaded(LUNCH);
        ASSERT_NE(view, nullptr);
        // Only the texts matter here; no style is passed, so none is checked.
        expectSummary(view->cfgDnd(), c.dnd);
        expectSummary(view->cfgUcd(), c.ucd);
        expectSummary(view->cfgChat(), c.chat);
        expectSummary(view->cfgRouting(), c.routing);
        // The name has to be shown at full length, including the one of 5000 characters.
        EXPECT_EQ(view->cfgName()->value().toString(), c.body.value("Name").toString());
        // Nothing was edited, yet the save is sent. That makes what comes back the client's
        // rendering of what it read.
        tap(view->btnSave());
        if (c.dnd == unknown) {
            // The simulator refuses the number; the screen stays.
            ASSERT_TRUE(waitUntil([&] { return stripText().contains(QStringLiteral("42")); }));
            // The refused save leaves the editor open, so it is popped by hand before the next
            // case.
            main->PopViewFromActiveTab();
            settle();
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return popped(); }));
        // Every entry the server sent goes back as it came, the aspects the client added after them.
        const QJsonObject stored = storedProfile(LUNCH);
        const QJsonArray sent = c.body.value("PresenceDetailState").toArray();
        const QJsonArray back = stored.value("PresenceDetailState").toArray();
        // The client may add entries for aspects that were missing, so there can be more than were
        // sent. Fewer would make back[i] below run past the end, hence an ASSERT.
        ASSERT_GE(back.size(), sent.size());
        for (qsizetype i = 0; i < sent.size(); ++i) {
            QJsonObject expected = sent[i].toObject();
            // Entries are compared by position and member by member. Both entries of the doubled
            // aspect have to return in their order, though only the first is shown.
            for (auto it = expected.begin(); it != expected.end(); ++it) EXPECT_EQ(back[i].toObject().value(it.key()), it.value()) << it.key().toStdString();
        }
        EXPECT_EQ(stored.value("Name").toString(), c.body.value("Name").toString());
    }
}

TEST_F(EditProfileTest, WithoutAUsableDndListAMessageIsUnknown) {
    // Only a failing request raises an alert. An empty list and a reply that is not JSON pass
    // without one, but in all three cases the number cannot be given a name.
    const struct {
        const char* name;
        FakeReply reply;
        bool alert;
    } cases[] = {
        {"empty", FakeReply::json("[]"), false},
        {"not JSON", FakeReply::json("<html>busy</html>"), false},
        {"fails", FakeReply::withStatus(500), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the messages already held, so that opening the editor has to ask for them and
        // takes the reply queued below.
        ServerSettings::Instance().setDndMessages(std::nullopt);
        server.clearRequests();
        server.enqueue(QStringLiteral("dndmessages"), c.reply);
        EditProfile* view = openLoaded(FOCUS_TIME);
        ASSERT_NE(view, nullptr);
        // The log was cleared at the start of the round, so a count of one belongs to this case
        // alone.
        ASSERT_TRUE(waitUntil([&] { return requestsTo(QStringLiteral("GET dndmessages")) == 1; }));
        // The request has been seen, but its reply may still be on the way. A missing alert cannot
        // be waited for, so the full 300 ms are given.
        waitUntil([] { return false; }, 300);
        // The style still says that do-not-disturb is on: that comes from the profile, and only
        // the message's name needs the list.
        expectSummary(editor()->cfgDnd(), text("Unknown"), "success");
        AlertPopup* alert = support::openPopup<AlertPopup>();
        // Checks both directions: an alert where none is expected fails just as a missing one
        // does.
        EXPECT_EQ(alert != nullptr, c.alert);
        if (alert) {
            EXPECT_EQ(alert->Message(), text("Presence_UnableToLoadDND"));
            // Closed so that the next round does not find this alert and take it for its own.
            alert->close();
        }
        main->PopViewFromActiveTab();
        settle();
    }
}

TEST_F(EditProfileTest, WithoutASessionNothingIsSentOrAppliedAndTheRowsAskAgainLater) {
    // Gives back whether a session id arrived in time, so the caller can stop the test when it did
    // not.
    auto signIn = [] {
        WCF::Instance().initialise();
        WCF::Instance().CreateSession();
        return waitUntil([] { return !WCF::Instance().SessionID().isEmpty(); });
    };
    WCF::Instance().endSession();
    // openEditor and not openLoaded, because without a session the profile cannot load.
    EditProfile* view = openEditor(userProfile(LUNCH));
    ASSERT_NE(view, nullptr);
    // Nothing could be asked for: the rows say so and stay bare, and a tap asks again.
    for (ConfigItem* row : {view->cfgDnd(), view->cfgRouting(), view->cfgUcd(), view->cfgChat()}) {
        expectSummary(row, text("Presence_NotLoaded"));
        // Unlike rows that are waiting for a reply, these stay enabled, since a tap on one is the
        // way to ask again.
        EXPECT_TRUE(row->isEnabled());
    }
    // Saving stays blocked as long as the profile has not been read, even though the rows take
    // taps.
    EXPECT_FALSE(view->btnSave()->isEnabled());
    ASSERT_TRUE(signIn());
    // This tap only loads the profile. The editor is still the active view afterwards; the row's
    // option screen does not open.
    tap(editor()->cfgUcd());
    ASSERT_TRUE(waitUntil([&] { return editor() && editor()->viewData()->loaded(); }));
    EXPECT_TRUE(activeIs<EditProfile>());
    expectSummary(editor()->cfgUcd(), text("Divert"), "error");

    // The session ends with an edit open: the save goes nowhere and changes nothing here.
    PresenceProfile* listed = userProfile(LUNCH);
    type(editor()->cfgName(), QStringLiteral("Long lunch"));
    WCF::Instance().endSession();
    // Cleared after the session has ended, so that anything recorded from here on comes from the
    // save.
    server.clearRequests();
    tap(editor()->btnSave());
    // Nothing is expected to happen, so the whole 300 ms are waited out before the log is looked
    // at.
    waitUntil([] { return false; }, 300);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(activeIs<EditProfile>());
    EXPECT_EQ(editor()->cfgName()->value().toString(), QStringLiteral("Long lunch"));
    EXPECT_EQ(userProfile(LUNCH), listed);
    // The editor works on its own model: the typed name stays in the row while the list's profile
    // keeps the old one until a save succeeds.
    EXPECT_EQ(listed->Name(), QStringLiteral("Lunch"));
    ASSERT_TRUE(signIn());
    // The same edit goes through once there is a session again, without being typed a second time.
    tap(editor()->btnSave());
    ASSERT_TRUE(waitUntil([&] { return popped(); }));
    EXPECT_EQ(storedProfile(LUNCH).value("Name").toString(), QStringLiteral("Long lunch"));
}

} // namespace
