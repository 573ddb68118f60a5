// The do-not-disturb, chat and queue screens over a profile: what each preselects, what a choice
// writes, and that back changes nothing.
#include "PresenceFixture.h"

#include "views/AlertPopup.h"
#include "views/presence/ChatOptionsView.h"
#include "views/presence/DndOptionsView.h"
#include "views/presence/UcdOptionsView.h"

#include <memory>

namespace {

using support::FakeReply;

class PresenceOptionScreensTest : public PresenceFixture {
protected:
    // The screen is handed the pointer, so it works on the test's own profile and its writes can
    // be read there afterwards. Gives nullptr when a screen of another type is active after the
    // load.
    template <class T>
    T* open(PresenceProfile* p) {
        main->LoadView(platform::ViewClass::of<T>(), QVariant::fromValue(p));
        settle();
        return qobject_cast<T*>(active());
    }
};

TEST_F(PresenceOptionScreensTest, TheDndScreenPreselectsBySettingAndWritesTheChoice) {
    const QString ask = text("AskMeEveryTime"), off = text("Off");
    // The fields are consulted in an order. A setting that is not enabled shows "off" even with
    // state true and message 2. Next, prompt true shows "ask me" although message 2 is set.
    // Otherwise the message number picks the row: 2 is "On holiday", 3 is "At lunch" and 0 is "ask
    // me".
    const struct {
        const char* name;
        bool enabled, state, prompt;
        int messageNo;
        QString preselected;
    } reads[] = {
        {"not applied", false, true, false, 2, off},
        {"asks", true, true, true, 2, ask},
        {"a message", true, true, false, 2, QStringLiteral("On holiday")},
        // The state is not consulted: off with message 0 (as a new profile is built) is "ask me".
        {"off with message 0", true, false, false, 0, ask},
        {"off with a message", true, false, false, 3, QStringLiteral("At lunch")},
    };
    for (const auto& c : reads) {
        SCOPED_TRACE(c.name);
        // Lives on the stack, so the screen has to be closed before the iteration ends.
        PresenceProfile p;
        DndPresenceSetting* dnd = p.DndSetting();
        dnd->setEnabled(c.enabled);
        dnd->setState(c.state);
        dnd->setPrompt(c.prompt);
        dnd->setMessageNo(c.messageNo);
        auto* view = open<DndOptionsView>(&p);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->title(), text("Presence_ChooseDnd"));
        // The expected index is looked up by label, so the table does not depend on the order of
        // the rows.
        EXPECT_EQ(view->listDnd()->selectedIndex(), labels(view->listDnd()).indexOf(c.preselected));
        // Back changes nothing.
        tap(view->btnBack());
        EXPECT_FALSE(activeIs<DndOptionsView>());
        // Preselecting must not write either: the "asks" case shows the "ask me" row, whose own
        // number is 0, and still has to keep message 2.
        EXPECT_EQ(dnd->Enabled(), c.enabled);
        EXPECT_EQ(dnd->MessageNo(), c.messageNo);
    }
    // Choosing "off" is stored as an applied setting with state false and message -1. That differs
    // from the "not applied" case above, which shows the same row with Enabled false. A named
    // message stores its own number, with state true and no prompt.
    const struct {
        QString row;
        int messageNo;
        bool state, prompt;
    } writes[] = {{off, -1, false, false}, {ask, 0, true, true}, {QStringLiteral("Off sick"), 4, true, false}};
    for (const auto& c : writes) {
        SCOPED_TRACE(c.row.toStdString());
        PresenceProfile p;
        auto* view = open<DndOptionsView>(&p);
        ASSERT_NE(view, nullptr);
        tapRow(view->listDnd(), c.row);
        EXPECT_FALSE(activeIs<DndOptionsView>());
        EXPECT_TRUE(p.DndSetting()->Enabled());
        EXPECT_EQ(p.DndSetting()->MessageNo(), c.messageNo);
        EXPECT_EQ(p.DndSetting()->State(), c.state);
        EXPECT_EQ(p.DndSetting()->Prompt(), c.prompt);
    }
    // The server's list is the screen's source, not its rows.
    EXPECT_EQ(ServerSettings::Instance().DndMessages().size(), 4);
}

TEST_F(PresenceOptionScreensTest, TheDndScreenLoadsAMissingListAndSaysWhenItCannot) {
    // Throws away the list loaded by SetUp, so the screen has to ask the server for it.
    ServerSettings::Instance().setDndMessages(std::nullopt);
    PresenceProfile p;
    auto* view = open<DndOptionsView>(&p);
    ASSERT_NE(view, nullptr);
    // Six rows are the server's four messages plus "off" and "ask me".
    ASSERT_TRUE(waitUntil([&] { return view->dndMessageList()->length() == 6; }));
    main->PopViewFromActiveTab();
    settle();

    // The first half has filled the list again; unless it is emptied, the screen would have no
    // need to load and would not meet the failure queued below.
    ServerSettings::Instance().setDndMessages(std::nullopt);
    // Queued before the screen opens, because opening it is what sends the request.
    server.enqueue(QStringLiteral("dndmessages"), FakeReply::withStatus(500));
    view = open<DndOptionsView>(&p);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitUntil([&] { return support::openPopup<AlertPopup>() != nullptr; }));
    EXPECT_EQ(support::openPopup<AlertPopup>()->Message(), text("Presence_UnableToLoadDND"));
    // After a failed load not even the two fixed rows are offered.
    EXPECT_EQ(view->dndMessageList()->length(), 0);
    support::openPopup<AlertPopup>()->close();
    settle();
    tap(view->btnBack());
    EXPECT_FALSE(activeIs<DndOptionsView>());
}

// Runs both screens through the same checks by way of function members: setting is the one the
// screen edits, other is its neighbour, which a choice has to leave alone.
TEST_F(PresenceOptionScreensTest, TheChatAndQueueScreensPreselectAndWriteTheirOwnSetting) {
    struct Screen {
        const char* name;
        std::function<StatusOptionsView*(PresenceProfile*)> open;
        std::function<StatusPresenceSetting*(PresenceProfile*)> setting;
        std::function<StatusPresenceSetting*(PresenceProfile*)> other;
        QString title, on, off;
    };
    const Screen screens[] = {
        {"chat", [this](PresenceProfile* p) { return open<ChatOptionsView>(p); }, [](PresenceProfile* p) { return p->ChatSetting(); },
         [](PresenceProfile* p) { return p->UcdSetting(); }, QStringLiteral("Chat Notifications"), text("Notify"), text("DoNotNotify")},
        {"queue", [this](PresenceProfile* p) { return open<UcdOptionsView>(p); }, [](PresenceProfile* p) { return p->UcdSetting(); },
         [](PresenceProfile* p) { return p->ChatSetting(); }, text("Presence_UcdAvailability"), text("Accept"), text("Divert")},
    };
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.name);
        // Enabled decides first: with it false no row is selected (-1), even though available is
        // true. Once enabled, available true selects row 0 and false selects row 1.
        const struct {
            bool enabled, available;
            int preselected;
        } reads[] = {{false, true, -1}, {true, true, 0}, {true, false, 1}};
        for (const auto& r : reads) {
            PresenceProfile p;
            s.setting(&p)->setEnabled(r.enabled);
            s.setting(&p)->setAvailable(r.available);
            StatusOptionsView* view = s.open(&p);
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(view->title(), s.title);
            EXPECT_EQ(labels(view->listUcd()), (QStringList{s.on, s.off}));
            EXPECT_EQ(view->listUcd()->selectedIndex(), r.preselected);
            tap(view->btnBack());
            EXPECT_EQ(s.setting(&p)->Enabled(), r.enabled);
            EXPECT_EQ(s.setting(&p)->Available(), r.available);
        }
        for (bool on : {false, true}) {
            PresenceProfile p;
            // Gives the neighbour a value without applying it, so the last check of the loop can
            // tell whether the choice switched on the wrong setting.
            s.other(&p)->setAvailable(true);
            StatusOptionsView* view = s.open(&p);
            ASSERT_NE(view, nullptr);
            tapRow(view->listUcd(), on ? s.on : s.off);
            // The cast is to the base type, so it shows that neither of the two screens is still
            // open.
            EXPECT_EQ(qobject_cast<StatusOptionsView*>(active()), nullptr);
            EXPECT_TRUE(s.setting(&p)->Enabled());
            EXPECT_EQ(s.setting(&p)->Available(), on);
            EXPECT_FALSE(s.other(&p)->Enabled());
        }
    }
}

} // namespace
