/*
 * Drives the presence profile chooser with simulated taps and checks what reaches the server, the
 * stored user and the screen. A test opens the chooser from the homepage's presence panel, picks a
 * row by profile name and answers or cancels the prompt that the profile calls for. Requests to
 * the presence path pile up during a test, so checks compare their count with one taken just
 * before the pick. Replies queued beforehand on the primary server bring about refusals and
 * unusable lists.
 */
#include "HomeFixture.h"

#include "dto/presence/DndMessage.h"
#include "dto/presence/PresenceProfile.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/Button.h"
#include "platform/ui/DataGroup.h"
#include "platform/ui/ItemRenderer.h"
#include "platform/ui/List.h"
#include "platform/ui/SkinnableContainer.h"
#include "views/AlertPopup.h"
#include "views/PromptPopup.h"
#include "views/presence/ChooseProfile.h"
#include "views/presence/EditProfile.h"

#include <QLineEdit>

using platform::ViewClass;

namespace {

class ChooseProfileTest : public HomeFixture {
protected:
    // Null while another screen is in front, which the waits below rely on. It is looked up again
    // after navigation, as reopening the chooser can bring a different view object.
    ChooseProfile* chooser() const { return qobject_cast<ChooseProfile*>(active()); }
    // Has to return void, because a failing ASSERT_TRUE leaves the enclosing function with a plain
    // return.
    void openChooser() {
        main->showHomepageTab();
        settle();
        tap(home()->pnlPresenceSummary(), QPoint(20, 20));
        // Waits for the data provider as well as the view, since indexOf() and the tests use the
        // provider without a null check.
        ASSERT_TRUE(waitFor([&] { return chooser() && chooser()->listProfiles()->dataProvider(); }));
        // Its own fetch of the profiles has been answered.
        linger();
    }
    // Exact match on the name; the first of two equal names wins and -1 means none. The chooser
    // must be open with its list filled.
    int indexOf(const QString& name) const {
        platform::ArrayCollection* rows = chooser()->listProfiles()->dataProvider();
        for (int i = 0; i < rows->length(); ++i)
            if (qobject_cast<PresenceProfile*>(rows->getItemAt(i).value<QObject*>())->Name() == name) return i;
        return -1;
    }
    void pick(int index) {
        platform::List* list = chooser()->listProfiles();
        // The row is scrolled into view and the layout settled before its renderer is asked for,
        // so that the tap lands on a row that is laid out.
        list->dataGroup()->ensureIndexIsVisible(index);
        settle();
        tap(list->dataGroup()->rendererAt(index), QPoint(40, 45));
    }
    int applies() { return static_cast<int>(primary.requestsTo(presencePath()).size()); }
    // Reads the latest request and needs at least one, so callers first wait for applies() to
    // rise.
    QString applied(const char* key) { return primary.requestsTo(presencePath()).last().queryValue(QString::fromLatin1(key)); }
};

TEST_F(ChooseProfileTest, EveryProfileOfTheDemoUserIsAppliedWithItsPromptsAnswered) {
    // The names are copied because each opening of the chooser fetches the profiles again, and a
    // reply can replace the list being walked.
    QStringList names;
    for (const PresenceProfile* p : user()->PresenceProfiles()) names << p->Name();
    ASSERT_GE(names.size(), 5);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        openChooser();
        ChooseProfile* c = chooser();
        EXPECT_EQ(c->title(), platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("Presence_MyStatus")));
        EXPECT_FALSE(c->tabBarVisible());
        const int current = c->listProfiles()->selectedIndex();
        ASSERT_GE(current, 0) << "the profile in force is ticked";
        const int index = indexOf(name);
        ASSERT_GE(index, 0);
        PresenceProfile* profile = qobject_cast<PresenceProfile*>(c->listProfiles()->dataProvider()->getItemAt(index).value<QObject*>());
        // Kept as values for the checks at the end, which run after the chooser has given way to
        // the homepage.
        const QString id = profile->Id();
        const QString info = profile->AdditionalInfo();
        // The number is asked for when forwarding is enabled, has a state other than 0 and has its
        // prompt flag set; the flag alone is not enough.
        const bool forwardPrompt = profile->ForwardSetting()->Enabled() && profile->ForwardSetting()->State() != 0 && profile->ForwardSetting()->Prompt();
        const bool dndPrompt = profile->DndSetting()->Prompt();
        const int before = applies();
        if (index == current) {
            // A tap on the ticked row changes nothing; go through another profile first.
            pick(index == 0 ? 1 : 0);
            // The detour profile may be sent at once or raise a prompt of its own, so either one
            // ends the wait.
            ASSERT_TRUE(waitFor([&] { return applies() > before || popUp<PromptPopup>(); }));
            if (PromptPopup* p = popUp<PromptPopup>()) {
                tap(p->lblCancel());
                continue;
            }
            ASSERT_TRUE(waitFor([&] { return activeIs<HomepageView>(); }));
            openChooser();
            c = chooser();
        }
        // Counted again because the detour above has already sent a request of its own.
        const int sentBefore = applies();
        pick(index);
        // Forwarding goes first: a profile with both prompt flags is expected to ask for the
        // number and not for a message.
        if (forwardPrompt) {
            ASSERT_TRUE(waitFor([&] { return popUp<PromptPopup>() != nullptr; }));
            PromptPopup* prompt = popUp<PromptPopup>();
            EXPECT_EQ(prompt->currentState(), PromptPopup::STATE_TEXT);
            EXPECT_EQ(prompt->KeyboardType, QStringLiteral("number"));
            prompt->txtValue()->setText(QStringLiteral("07700900999"));
            prompt->confirmText();
        } else if (dndPrompt) {
            ASSERT_TRUE(waitFor([&] { return popUp<PromptPopup>() != nullptr; }));
            PromptPopup* prompt = popUp<PromptPopup>();
            EXPECT_EQ(prompt->currentState(), PromptPopup::STATE_LIST);
            settle();
            tap(prompt->listControl()->dataGroup()->rendererAt(1), QPoint(40, 45));
        }
        // Equality rather than "at least" makes a second request for the same pick fail here.
        ASSERT_TRUE(waitFor([&] { return applies() == sentBefore + 1; }));
        EXPECT_EQ(applied("profileID"), id);
        EXPECT_EQ(applied("additionalInfo"), info);
        EXPECT_EQ(applied("forwardDest"), forwardPrompt ? QStringLiteral("07700900999") : QString());
        // Row 1 was tapped in the prompt, so the number of the message at index 1 is expected.
        // With a forward prompt, or no prompt, the value is empty.
        EXPECT_EQ(applied("dndMessage"), !forwardPrompt && dndPrompt ? QString::number(ServerSettings::Instance().DndMessages().at(1)->Number()) : QString());
        ASSERT_TRUE(waitFor([&] { return activeIs<HomepageView>(); })) << "back to the homepage";
        EXPECT_EQ(user()->Presence()->Id(), id);
        EXPECT_EQ(user()->PresenceTemporaryInfo(), info);
        EXPECT_EQ(primary.company().presenceId(), id) << "the simulator took it";
        EXPECT_EQ(home()->lblPresenceName()->text(), name);
    }
    EXPECT_TRUE(primary.company().appliedPresence().describe().startsWith(QStringLiteral("ok profile=")));
}

TEST_F(ChooseProfileTest, ACancelledPromptSendsNothingAndTicksTheProfileInForceAgain) {
    openChooser();
    const int current = chooser()->listProfiles()->selectedIndex();
    EXPECT_EQ(chooser()->originalSelectedIndex(), current);
    const int before = applies();
    for (const char* name : {"Out of office", "In a meeting"}) {
        SCOPED_TRACE(name);
        pick(indexOf(QString::fromLatin1(name)));
        ASSERT_TRUE(waitFor([&] { return popUp<PromptPopup>() != nullptr; }));
        tap(popUp<PromptPopup>()->lblCancel());
        ASSERT_TRUE(waitFor([&] { return !popUp<PromptPopup>(); }));
        EXPECT_EQ(chooser()->listProfiles()->selectedIndex(), current);
    }
    // Gives a late request time to arrive; without it the unchanged count could be read too soon.
    linger();
    EXPECT_EQ(applies(), before);
    EXPECT_TRUE(activeIs<ChooseProfile>());
}

TEST_F(ChooseProfileTest, WithoutTheMessageListTheDndPickIsUndoneSilently) {
    openChooser();
    const int current = chooser()->listProfiles()->selectedIndex();
    // Sets the list to absent, which is a different state from a list with no entries.
    ServerSettings::Instance().setDndMessages(std::nullopt);
    const int before = applies();
    pick(indexOf(QStringLiteral("In a meeting")));
    // The expected result is that nothing happens, so there is no event to wait for and the test
    // lets time pass instead.
    linger();
    EXPECT_EQ(chooser()->listProfiles()->selectedIndex(), current);
    EXPECT_EQ(applies(), before);
    EXPECT_EQ(popUp<PromptPopup>(), nullptr);
    EXPECT_EQ(popUp<AlertPopup>(), nullptr);
}

TEST_F(ChooseProfileTest, ARefusedApplyLeavesProfileMessageAndTickAsTheyWere) {
    openChooser();
    const QString presence = user()->Presence()->Id();
    const QString message = user()->PresenceTemporaryInfo();
    const int current = chooser()->listProfiles()->selectedIndex();
    // Queued before the pick so that the apply request is the one to meet the 500.
    primary.enqueue(presencePath(), support::FakeReply::withStatus(500));
    pick(indexOf(QStringLiteral("Lunch")));
    ASSERT_TRUE(waitFor([&] { return popUp<AlertPopup>() != nullptr; }));
    EXPECT_TRUE(activeIs<ChooseProfile>()) << "the screen stays";
    EXPECT_EQ(user()->Presence()->Id(), presence);
    EXPECT_EQ(user()->PresenceTemporaryInfo(), message);
    EXPECT_EQ(chooser()->listProfiles()->selectedIndex(), current);
    EXPECT_EQ(chooser()->loadingDimmer(), nullptr);
}

TEST_F(ChooseProfileTest, RepliesThatAreEmptyOrNotAListKeepTheRowsAndTheEditorGetsItsProfile) {
    openChooser();
    const int rows = chooser()->listProfiles()->dataProvider()->length();
    // The two replies are used in order: round 0 gets text that does not parse, round 1 a valid
    // but empty list.
    primary.enqueue(QStringLiteral("presenceprofile"), support::FakeReply::json("not json"));
    primary.enqueue(QStringLiteral("presenceprofile"), support::FakeReply::json("[]"));
    for (int i = 0; i < 2; ++i) {
        const int asked = static_cast<int>(primary.requestsTo(QStringLiteral("presenceprofile")).size());
        main->showHomepageTab();
        settle();
        tap(home()->pnlPresenceSummary(), QPoint(20, 20));
        // The count must pass the one taken before the tap, or the chooser from the previous round
        // could satisfy the wait.
        ASSERT_TRUE(waitFor([&] { return chooser() && primary.requestsTo(QStringLiteral("presenceprofile")).size() > asked; }));
        linger();
        EXPECT_EQ(chooser()->listProfiles()->dataProvider()->length(), rows);
    }
    EXPECT_TRUE(user()->PresenceProfiles().isEmpty()) << "the empty list replaced the stored one";

    auto* edit = chooser()->listProfiles()->dataGroup()->rendererAt(0)->findChild<platform::Button*>(QStringLiteral("btnInfo"));
    ASSERT_NE(edit, nullptr);
    tap(edit);
    ASSERT_TRUE(waitFor([&] { return activeIs<EditProfile>(); }));
    auto* profile = qobject_cast<PresenceProfile*>(active()->data().value<QObject*>());
    ASSERT_NE(profile, nullptr);
    // The row's profile still has its id after the user's stored list was emptied, so the editor
    // receives a usable object.
    EXPECT_FALSE(profile->Id().isEmpty());
}

} // namespace
