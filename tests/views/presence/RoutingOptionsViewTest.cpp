// The routing screen over a profile of the demo user (desk 2100, softphone 2190, mobile, voicemail
// extension 8000): each mode read from the profile and written into it, and the forward number's check.
#include "PresenceFixture.h"

#include "enums/ForwardStates.h"
#include "platform/ui/ButtonBar.h"
#include "platform/ui/Label.h"
#include "views/presence/RoutingOptionsView.h"

#include <memory>

namespace {

class RoutingOptionsViewTest : public PresenceFixture {
protected:
    // A profile with routing entries for the desk (on), the softphone, the mobile, voicemail and
    // a home IP phone the user does not have (on).
    static std::unique_ptr<PresenceProfile> profile() {
        // The types follow the order of the list above: 1000 desk, 1002 softphone, 2000 mobile,
        // 3000 voicemail, 1001 home IP phone. An untouched profile therefore gives {1000, 1001}
        // from enabled(), which the refused-number test relies on.
        auto p = std::make_unique<PresenceProfile>();
        VuxPresenceSetting* vux = p->VuxSetting();
        vux->setEnabled(true);
        vux->AddRoutingState(1000, true);
        vux->AddRoutingState(1002, false);
        vux->AddRoutingState(2000, false);
        vux->AddRoutingState(3000, false);
        vux->AddRoutingState(1001, true);
        // Applied, but with no state or destination set, so that each case can choose its own.
        p->ForwardSetting()->setEnabled(true);
        return p;
    }
    // The screen holds the bare pointer while the test keeps ownership, so the screen has to be
    // closed before the profile is destroyed.
    RoutingOptionsView* open(PresenceProfile* p) {
        main->LoadView(platform::ViewClass::of<RoutingOptionsView>(), QVariant::fromValue(p));
        settle();
        return qobject_cast<RoutingOptionsView*>(active());
    }
    // Keeps the order in which the entries are stored, not numeric order: 1001 was added last, so
    // it comes after 1002.
    static QList<int> enabled(PresenceProfile* p) {
        QList<int> out;
        for (const RoutingState& s : p->VuxSetting()->RoutingStates())
            if (s.Enabled) out << s.DestinationType;
        return out;
    }
};

TEST_F(RoutingOptionsViewTest, EachModeIsReadFromTheProfile) {
    // Forwarding is looked at first, and counts only when enabled: a destination equal to the
    // user's voicemail extension, or the word "Voicemail", reads as voicemail, and another number
    // as "other". Without it, a routing state of false means the primary extension, and anything
    // else the devices. The selected column holds device rows: 0 desk, 1 softphone, 2 mobile. So
    // 1002, 2000 and 3000 give {1, 2}, since voicemail has no row there.
    const struct {
        const char* name;
        std::function<void(PresenceProfile*)> set;
        const char* state;
        QList<int> selected;
        QString number;
        bool prompt;
    } cases[] = {
        {"devices", [](PresenceProfile* p) { p->VuxSetting()->setRoutingStates({{1002, true}, {2000, true}, {3000, true}}); }, "vux", {1, 2}, {}, false},
        {"voicemail extension", [](PresenceProfile* p) { p->ForwardSetting()->setState(ForwardStates::AllCalls); p->ForwardSetting()->setDestination("8000"); }, "voicemail", {0}, {}, false},
        {"voicemail marker", [](PresenceProfile* p) { p->ForwardSetting()->setState(ForwardStates::NoAnswer); p->ForwardSetting()->setDestination("Voicemail"); }, "voicemail", {0}, {}, false},
        {"another number asked for", [](PresenceProfile* p) {
             p->ForwardSetting()->setState(ForwardStates::AllCalls);
             p->ForwardSetting()->setDestination("2101");
             p->ForwardSetting()->setPrompt(true);
         }, "other", {0}, QStringLiteral("2101"), true},
        {"forwarding not applied", [](PresenceProfile* p) { p->ForwardSetting()->setEnabled(false); p->ForwardSetting()->setState(ForwardStates::AllCalls); }, "vux", {0}, {}, false},
        {"primary extension", [](PresenceProfile* p) { p->VuxSetting()->setState(false); p->VuxSetting()->setRoutingStates({}); }, "primary", {}, {}, false},
        {"routing not applied", [](PresenceProfile* p) { p->VuxSetting()->setEnabled(false); }, "vux", {0}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new profile for each case, so set() changes a known starting point.
        auto p = profile();
        c.set(p.get());
        RoutingOptionsView* view = open(p.get());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->title(), QStringLiteral("Send Calls to"));
        EXPECT_EQ(view->currentState(), QString::fromLatin1(c.state));
        // The button bar and the view state are separate, so the selected button is turned into a
        // state name and has to agree.
        EXPECT_EQ(RoutingOptionsView::stateName(view->bbForwardType()->selectedIndex()), QString::fromLatin1(c.state));
        // Checked in every mode, also where the list is hidden: the voicemail cases still expect
        // the desk row, because the selection comes from the routing entries and not from the
        // mode.
        EXPECT_EQ(view->listVuxDevices()->selectedIndices(), c.selected);
        // isVisibleTo tells whether the widget would show if the view were shown, so it tests the
        // widget's own hiding. Comparing with QLatin1String compares the text, not the pointers.
        EXPECT_EQ(view->listVuxDevices()->isVisibleTo(view), c.state == QLatin1String("vux"));
        EXPECT_EQ(view->cfgCustomForward()->isVisibleTo(view), c.state == QLatin1String("other"));
        if (c.state == QLatin1String("other")) {
            EXPECT_EQ(view->cfgCustomForward()->value().toString(), c.number);
            EXPECT_EQ(view->cfgCustomForwardPrompt()->isChecked(), c.prompt);
        }
        main->PopViewFromActiveTab();
        settle();
    }
}

TEST_F(RoutingOptionsViewTest, EachModeIsWrittenAsSoonAsItIsChosenAndAgainOnLeaving) {
    // Choosing a mode rewrites both settings. Voicemail leaves 3000 as the one entry switched on
    // and forwards to 8000; another number and the primary extension switch every entry off. The
    // primary extension alone also sets the routing state to false.
    const struct {
        const char* name;
        int mode;
        QList<int> enabled;
        int forwardState;
        QString destination;
        bool prompt;
        bool vuxState;
    } cases[] = {
        // The home IP phone has no row: its entry keeps its value.
        {"devices", RoutingOptionsView::Vux, {1000, 1002, 1001}, ForwardStates::Off, {}, false, true},
        {"voicemail", RoutingOptionsView::Voicemail, {3000}, ForwardStates::AllCalls, QStringLiteral("8000"), false, true},
        {"another number", RoutingOptionsView::Other, {}, ForwardStates::AllCalls, QStringLiteral("07700 900999"), true, true},
        {"primary extension", RoutingOptionsView::Primary, {}, ForwardStates::Off, {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = profile();
        RoutingOptionsView* view = open(p.get());
        ASSERT_NE(view, nullptr);
        if (c.mode == RoutingOptionsView::Other) {
            // The fields first, so the mode's write at once has a number to write.
            view->bbForwardType()->tapButton(RoutingOptionsView::Other);
            settle();
            // The outer spaces must be gone from the stored number, while the one inside it stays.
            type(view->cfgCustomForward(), QStringLiteral(" 07700 900999 "));
            tap(view->cfgCustomForwardPrompt()->toggleDisplay());
            EXPECT_TRUE(view->cfgCustomForwardPrompt()->isChecked());
        } else if (c.mode == RoutingOptionsView::Vux) {
            // The profile already opens in devices mode with the desk selected, so this tap adds
            // 1002 to 1000 and 1001.
            tapRow(view->listVuxDevices(), QStringLiteral("Softphone (2190)"));
        } else {
            // Written at once; through another mode first, the last one shown is the one that counts.
            view->bbForwardType()->tapButton(RoutingOptionsView::Voicemail);
            settle();
            // Checked before leaving, which proves that the choice itself writes. Going on to the
            // primary extension then has to undo it: forwarding back to off and 3000 switched off.
            EXPECT_EQ(p->ForwardSetting()->State(), ForwardStates::AllCalls);
            EXPECT_EQ(enabled(p.get()), QList<int>{3000});
            view->bbForwardType()->tapButton(c.mode);
            settle();
        }
        tap(view->btnBack());
        ASSERT_FALSE(activeIs<RoutingOptionsView>());
        EXPECT_EQ(enabled(p.get()), c.enabled);
        EXPECT_TRUE(p->VuxSetting()->Enabled());
        EXPECT_TRUE(p->ForwardSetting()->Enabled());
        EXPECT_EQ(p->ForwardSetting()->State(), c.forwardState);
        EXPECT_EQ(p->ForwardSetting()->Prompt(), c.prompt);
        // Cases without a destination have forwarding off, so what the field still holds is left
        // unchecked.
        if (!c.destination.isEmpty()) {
            EXPECT_EQ(p->ForwardSetting()->Destination(), c.destination);
        }
        EXPECT_EQ(p->VuxSetting()->State(), c.vuxState);
        // Read back as the mode it was written in.
        view = open(p.get());
        ASSERT_NE(view, nullptr);
        // A round trip: what was written has to lead the reading rules back to the same mode.
        EXPECT_EQ(view->bbForwardType()->selectedIndex(), c.mode);
        main->PopViewFromActiveTab();
        settle();
    }
}

TEST_F(RoutingOptionsViewTest, TheForwardNumberIsCheckedOnItsTrimmedTextAndARefusedOneIsNeverWritten) {
    // Three spaces are trimmed to nothing and so count as missing, not as bad digits. Two digits
    // are too few and a letter is refused, while a leading plus and inner spaces are taken and
    // kept. With the prompt on, an empty number is accepted.
    const struct {
        const char* typed;
        bool prompt;
        const char* error;  // resource key, or null when the number is taken
        const char* written;
    } cases[] = {
        {"  2101  ", false, nullptr, "2101"},
        {"+44 1632 960000", false, nullptr, "+44 1632 960000"},
        {"12", false, "InvalidDigits", nullptr},
        {"21a1", false, "InvalidDigits", nullptr},
        {"   ", false, "RequiredField", nullptr},
        {"", true, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto p = profile();
        RoutingOptionsView* view = open(p.get());
        ASSERT_NE(view, nullptr);
        view->bbForwardType()->tapButton(RoutingOptionsView::Other);
        settle();
        type(view->cfgCustomForward(), QString::fromLatin1(c.typed));
        // One tap is enough because the toggle starts off in this profile.
        if (c.prompt) tap(view->cfgCustomForwardPrompt()->toggleDisplay());
        tap(view->btnBack());
        if (c.error) {
            EXPECT_TRUE(activeIs<RoutingOptionsView>());
            EXPECT_TRUE(view->customForwardError()->isVisibleTo(view));
            EXPECT_EQ(view->customForwardError()->text(), text(c.error));
            // The device's back key leaves without the check, and still writes no such number.
            main->tabHomepage()->handleBackKey();
            settle();
            ASSERT_FALSE(activeIs<RoutingOptionsView>());
            EXPECT_EQ(p->ForwardSetting()->State(), ForwardStates::Off);
            EXPECT_TRUE(p->ForwardSetting()->Destination().isEmpty());
            // The starting entries are still on. Had the "other" mode been written when it was
            // chosen, with no number yet, this list would be empty.
            EXPECT_EQ(enabled(p.get()), (QList<int>{1000, 1001}));
        } else {
            ASSERT_FALSE(activeIs<RoutingOptionsView>());
            EXPECT_EQ(p->ForwardSetting()->State(), ForwardStates::AllCalls);
            EXPECT_EQ(p->ForwardSetting()->Destination(), QString::fromLatin1(c.written));
            EXPECT_EQ(p->ForwardSetting()->Prompt(), c.prompt);
        }
    }
}

} // namespace
