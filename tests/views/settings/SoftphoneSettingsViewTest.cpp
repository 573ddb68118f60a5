// The softphone settings screen over a user of the test's own: which numbers it offers as the
// endpoint and as the failover device, what it selects, what Back and Save write.
#include "../ShellFixture.h"

#include "Constants.h"
#include "Preferences.h"
#include "Softphone.h"
#include "User.h"
#include "components/ConfigItem.h"
#include "components/UnsavedDataPopup.h"
#include "dto/ContactNumber.h"
#include "enums/DestinationTypes.h"
#include "enums/DiallingModes.h"
#include "enums/PhysicalDeviceTypes.h"
#include "enums/UserDeviceTypes.h"
#include "platform/storage/EncryptedLocalStore.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/Button.h"
#include "platform/ui/ItemRenderer.h"
#include "platform/ui/Label.h"
#include "platform/ui/List.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "views/AlertPopup.h"
#include "views/ConfirmationPopup.h"
#include "views/settings/SoftphoneSettingsView.h"

#include <QSlider>

namespace {

// One row of a user's numbers, filled by position in the tests' brace lists: reordering the fields
// would silently swap the three int types.
struct Number {
    const char* number;
    const char* display;
    int destinationType;
    int userDeviceType;
    int physicalDeviceType;
};

// Tests set up a user and the preferences, open the view, act on it, and then compare either its
// lists or what a reload from the store returns.
class SoftphoneSettingsViewTest : public ShellFixture {
protected:
    void SetUp() override {
        // The switch is static and outlives the fixture, so it is set before the shell starts and
        // turned back on in TearDown for the tests that follow.
        platform::ViewNavigator::setTransitionsEnabled(false);
        ShellFixture::SetUp();
    }
    void TearDown() override {
        ShellFixture::TearDown();
        // A softphone switched on here is made here, and goes with the test.
        if (ISoftphone::Instance()) Softphone::resetInstance();
        platform::ViewNavigator::setTransitionsEnabled(true);
    }
    // Returns the live object: a write through it is seen by the next view opened, but reaches the
    // store only through SaveToPersistence or the view's own save.
    static Preferences& prefs() { return Preferences::GetCurrentPreferences(QStringLiteral("test")); }
    // Throws away the preferences in memory and the store's caches, so that the values returned
    // come from what was persisted. Unsaved changes made through prefs() are lost by calling it,
    // and prefs() afterwards starts from the stored state.
    static Preferences stored() {
        Preferences::resetForRestart();
        platform::EncryptedLocalStore::dropCaches();
        return prefs();
    }
    // Replaces the current user, and has to run before open() for the view to offer these numbers.
    // The order given is kept, and tests depend on it where the first or the later of two entries
    // wins.
    static void installUser(std::initializer_list<Number> numbers) {
        auto* user = new User;
        user->setID(QStringLiteral("u-1"));
        QList<ContactNumber*> list;
        for (const Number& n : numbers) {
            auto* c = new ContactNumber;
            c->setNumber(QString::fromLatin1(n.number));
            c->setDisplayNumber(QString::fromLatin1(n.display));
            c->setDestinationType(n.destinationType);
            c->setUserDeviceType(n.userDeviceType);
            c->setPhysicalDeviceType(n.physicalDeviceType);
            list << c;
        }
        user->setNumbers(list);
        User::setCurrentUser(user);
    }
    // Gives null if some other view ended up on top, which is why a caller may assert the result
    // before using it.
    SoftphoneSettingsView* open() {
        main->showHomepageTab();
        main->LoadView(platform::ViewClass::of<SoftphoneSettingsView>(), {}, 0);
        settle();
        return qobject_cast<SoftphoneSettingsView*>(active());
    }
    static QStringList numbersIn(platform::ArrayCollection* items) {
        QStringList out;
        for (int i = 0; i < items->length(); ++i) out << items->getItemAt(i).value<ContactNumber*>()->Number();
        return out;
    }
    // Keeps three cases apart: a number, "(none)" for the entry whose number is empty, and an
    // empty string when nothing is selected. A lost selection therefore cannot pass for the none
    // entry.
    static QString selectedIn(platform::List* list) {
        const auto* n = list->selectedItem().value<ContactNumber*>();
        return n ? (n->Number().isEmpty() ? QStringLiteral("(none)") : n->Number()) : QString();
    }
    // The user's tap on the row of number in list.
    static void pick(platform::List* list, platform::ArrayCollection* items, const QString& number) {
        for (int i = 0; i < items->length(); ++i) {
            if (items->getItemAt(i).value<ContactNumber*>()->Number() != number) continue;
            // An earlier pick may have just rebuilt the collection, so the rows are brought up to
            // date before their indexes are matched against it.
            list->validateNow();
            for (platform::ItemRenderer* r : list->findChildren<platform::ItemRenderer*>()) {
                if (r->itemIndex() == i && r->isVisible()) {
                    QTest::mouseClick(r, Qt::LeftButton, {}, r->rect().center());
                    settle();
                    return;
                }
            }
        }
        ADD_FAILURE() << "no row for " << number.toStdString();
    }
    // The target has to be an EventDispatcher as well as a QObject, since the cast is not checked.
    // The event goes directly to its listeners without a mouse press, unlike tap().
    static void click(QObject* target) {
        dynamic_cast<platform::EventDispatcher*>(target)->dispatchEvent(platform::MouseEvent(platform::MouseEvent::CLICK, QPoint(), nullptr));
        settle();
    }
    // Gives the first popup of type T on the stage, or null, so it serves both to reach a popup
    // and to check that there is none. Several kinds may be up at once, and their order does not
    // matter.
    template <class T>
    T* popup() const {
        for (platform::PopUp* p : main->stage()->popUps())
            if (auto* t = qobject_cast<T*>(p)) return t;
        return nullptr;
    }
    // Expected messages are looked up by key, so the checks do not depend on the wording of the
    // resources.
    static QString text(const char* key) {
        return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
    }
    static void tap(QWidget* w) {
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
    }
    // The button is found by object name under the whole window, and the first visible one is
    // clicked, as views that are not showing may have one too. The view passed in is not used.
    void back(SoftphoneSettingsView*) {
        for (QWidget* w : main->window()->findChildren<QWidget*>(QStringLiteral("btnBack")))
            if (w->isVisible()) return click(w);
        ADD_FAILURE() << "no back button";
    }
};

constexpr int SIP = PhysicalDeviceTypes::SIPExtension;

TEST_F(SoftphoneSettingsViewTest, TheListsOfferTheUsersEndpointAndFailoverCandidates) {
    // Of these nine numbers four can be the endpoint. 2193 is one of them but is not offered as a
    // failover, and 07700900999 gives way to 07700900461 because both display as 07700 900461.
    installUser({
        {"2100", "2100", DestinationTypes::Desk, UserDeviceTypes::PrimaryExtension, SIP},
        {"2190", "2190", DestinationTypes::Softphone, 4, SIP},
        {"2191", "2191", DestinationTypes::None, UserDeviceTypes::TemporaryExtension, SIP},    // the temporary role: no
        {"2192", "2192", DestinationTypes::Softphone2, UserDeviceTypes::TemporaryExtension, SIP},  // yet a softphone kind: yes
        {"2193", "2193", DestinationTypes::None, UserDeviceTypes::TemporaryExtension | 1, SIP},  // a role among others: yes
        {"07700900461", "07700 900461", DestinationTypes::Mobile, 32, -1},
        {"07700900999", "07700 900461", DestinationTypes::Mobile2, 32, -1},  // same display number: the first wins
        {"01632960001", "01632 960001", 2001, 0, -1},                       // home: not a failover
        {"8000", "8000", 3000, 0, -1},                                      // voicemail: not a failover
    });
    // Set before the view opens: 2190 should come up selected in the first list and be missing
    // from the second.
    prefs().SoftphoneEndpoint = QStringLiteral("2190");
    prefs().SoftphoneFailoverDevice = QString();
    SoftphoneSettingsView* view = open();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->title(), text("Softphone"));
    EXPECT_EQ(numbersIn(view->softphoneDevices()), (QStringList{"2100", "2190", "2192", "2193"}));
    EXPECT_EQ(view->listSoftphone()->height(), 4 * SoftphoneSettingsView::ROW_HEIGHT) << "every candidate without scrolling";
    EXPECT_EQ(selectedIn(view->listSoftphone()), QStringLiteral("2190"));
    // The chosen endpoint's own entry is not offered as its failover; "none" always is, last.
    EXPECT_EQ(numbersIn(view->failoverDevices()), (QStringList{"2100", "2192", "07700900461", ""}));
    EXPECT_EQ(view->failoverDevices()->getItemAt(3).value<ContactNumber*>()->LocalisedLabel(), QLatin1Char('(') + text("None") + QLatin1Char(')'));
    EXPECT_EQ(selectedIn(view->listFailoverDevice()), QStringLiteral("(none)")) << "a stored empty failover is the none entry";

    // Picking the desk phone as the endpoint: its entry leaves the failover list, the softphone's
    // comes back, and the failover selection is the stored one again.
    pick(view->listFailoverDevice(), view->failoverDevices(), QStringLiteral("2100"));
    // The failover was just set to 2100, the very entry that this pick removes from the list. The
    // selection therefore has to fall back, and as the stored failover is empty it lands on the
    // none entry.
    pick(view->listSoftphone(), view->softphoneDevices(), QStringLiteral("2100"));
    EXPECT_EQ(view->selectedEndPoint(), QStringLiteral("2100"));
    EXPECT_EQ(numbersIn(view->failoverDevices()), (QStringList{"2190", "2192", "07700900461", ""}));
    EXPECT_EQ(selectedIn(view->listFailoverDevice()), QStringLiteral("(none)"));
}

TEST_F(SoftphoneSettingsViewTest, TheStoredFailoverIsSelectedAndOneTheUserNoLongerHasShowsAsNone) {
    // Three stored values are tried in turn on the same user: the primary marker, a plain desk
    // number, and a number that is not in this list.
    installUser({
        {"2100", "2100", DestinationTypes::Desk, 1, SIP},
        {"2101", "2101", DestinationTypes::Desk, 0, SIP},
        {"2103", "2103", DestinationTypes::Desk2, 0, SIP},
        {"07700900461", "07700 900461", DestinationTypes::Mobile, 32, -1},
    });
    prefs().SoftphoneEndpoint = QString();
    // "(primary)" with two desk phones: the later one; never the second desk kind.
    prefs().SoftphoneFailoverDevice = Constants::PRIMARY_DEVICE_ID;
    SoftphoneSettingsView* view = open();
    EXPECT_EQ(selectedIn(view->listFailoverDevice()), QStringLiteral("2101"));
    back(view);
    // The marker was shown as 2101 and is turned back into the marker on leaving, so nothing
    // differs from the stored value and no question comes up.
    EXPECT_FALSE(popup<UnsavedDataPopup>());

    // A desk number stored as itself: selected, and Back writes "(primary)" for it: a change.
    prefs().SoftphoneFailoverDevice = QStringLiteral("2100");
    // Persisted, not just set: stored() below reloads from the store, and a value held only in
    // memory would be gone by then.
    Preferences::SaveToPersistence(QStringLiteral("test"));
    view = open();
    EXPECT_EQ(selectedIn(view->listFailoverDevice()), QStringLiteral("2100"));
    back(view);
    ASSERT_TRUE(popup<UnsavedDataPopup>());
    tap(popup<UnsavedDataPopup>()->discardLabel());
    EXPECT_EQ(stored().SoftphoneFailoverDevice, QStringLiteral("2100")) << "discarding stores nothing";

    // A device that is no longer the user's: none is shown, leaving asks nothing, Save stores none.
    prefs().SoftphoneFailoverDevice = QStringLiteral("07700111222");
    Preferences::SaveToPersistence(QStringLiteral("test"));
    view = open();
    EXPECT_EQ(selectedIn(view->listFailoverDevice()), QStringLiteral("(none)"));
    back(view);
    EXPECT_FALSE(popup<UnsavedDataPopup>());
    // Leaving without a save keeps the unknown number in the store, even though the screen showed
    // none.
    EXPECT_EQ(stored().SoftphoneFailoverDevice, QStringLiteral("07700111222"));
    view = open();
    // Nothing is edited here. The save writes the selected entry, and the number of the none entry
    // is empty, so the old number is overwritten.
    click(view->btnSave());
    EXPECT_EQ(stored().SoftphoneFailoverDevice, QString());
}

TEST_F(SoftphoneSettingsViewTest, SwitchingTheSoftphoneOffOrOnMovesTheDiallingMode) {
    installUser({{"2190", "2190", DestinationTypes::Softphone, 4, SIP}});
    // This state is persisted as the baseline that the discarded change has to leave intact:
    // softphone on, 2190 as endpoint, softphone as dialling mode.
    prefs().IsSoftphoneEnabled = true;
    prefs().SoftphoneEndpoint = QStringLiteral("2190");
    prefs().DiallingMode = DiallingModes::SoftPhone;
    Preferences::SaveToPersistence(QStringLiteral("test"));

    // Off while it is the dialling mode: Back says the mode goes back to the dialler, then asks.
    SoftphoneSettingsView* view = open();
    view->row(QStringLiteral("cfgSoftphoneEnabled"))->setIsChecked(false);
    back(view);
    auto* alert = popup<AlertPopup>();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->Message(), text("Softphone_DiallingModeReset"));
    // The question is up together with the alert, not after it; each is found by its type.
    ASSERT_TRUE(popup<UnsavedDataPopup>());
    tap(popup<UnsavedDataPopup>()->discardLabel());
    advance(5100);
    EXPECT_EQ(stored().DiallingMode, DiallingModes::SoftPhone) << "discarded: nothing stored";
    EXPECT_TRUE(stored().IsSoftphoneEnabled);

    view = open();
    view->row(QStringLiteral("cfgSoftphoneEnabled"))->setIsChecked(false);
    click(view->btnSave());
    // popup() returns the first alert it finds, so one left over from this save could be mistaken
    // for the one that may follow the next save.
    advance(5100);
    EXPECT_FALSE(stored().IsSoftphoneEnabled);
    EXPECT_EQ(stored().DiallingMode, DiallingModes::LocalDevice);

    // On again: it becomes the dialling mode, without a word.
    view = open();
    // The previous save left the softphone off and the mode at LocalDevice, so this switch is a
    // real change from off to on and should move the mode back to SoftPhone.
    view->row(QStringLiteral("cfgSoftphoneEnabled"))->setIsChecked(true);
    view->slMicGain()->setValue(80);
    view->row(QStringLiteral("cfgVibration"))->setIsChecked(false);
    click(view->btnSave());
    // A machine without a microphone says so; nothing else is said.
    if (auto* said = popup<AlertPopup>()) {
        EXPECT_EQ(said->Message(), text("SoftphoneAudioError"));
    }
    // A copy, so that the four checks read one reload of the store.
    const Preferences s = stored();
    EXPECT_TRUE(s.IsSoftphoneEnabled);
    EXPECT_EQ(s.DiallingMode, DiallingModes::SoftPhone);
    EXPECT_EQ(s.MicrophoneGain, 80);
    EXPECT_FALSE(s.UseVibration);
}

TEST_F(SoftphoneSettingsViewTest, SavingTheSoftphoneOnWithoutAnEndpointAsksAndKeepsTheStoredOne) {
    // The only number is a mobile, which is no endpoint candidate, so the list is empty and the
    // stored 4455 matches nothing in it.
    installUser({{"07700900461", "07700 900461", DestinationTypes::Mobile, 32, -1}});
    prefs().IsSoftphoneEnabled = true;
    prefs().SoftphoneEndpoint = QStringLiteral("4455");
    prefs().UseProximity = true;
    Preferences::SaveToPersistence(QStringLiteral("test"));
    SoftphoneSettingsView* view = open();
    EXPECT_EQ(view->softphoneDevices()->length(), 0);
    EXPECT_EQ(view->listSoftphone()->height(), 0);
    // An unrelated setting serves as the marker: whether UseProximity is still true in the store
    // tells if the save went through.
    view->row(QStringLiteral("cfgProximity"))->setIsChecked(false);
    click(view->btnSave());
    auto* question = popup<ConfirmationPopup>();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->Message(), text("Settings_SipEndpointMissingPrompt"));
    QTest::mouseClick(question->btnCancel(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(active() == view) << "cancelled: still open, nothing stored";
    EXPECT_TRUE(stored().UseProximity);
    // The reload in stored() does not touch the open view, whose row is still unchecked, so a
    // second save asks the same question without any new edit.
    click(view->btnSave());
    // The popup is looked up again because the earlier question was closed by Cancel, and its
    // pointer must not be used for this one.
    QTest::mouseClick(popup<ConfirmationPopup>()->btnConfirm(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(stored().UseProximity);
    // Confirming saves the other settings but does not write the empty selection over the
    // endpoint: 4455 stays although the user has no such number.
    EXPECT_EQ(stored().SoftphoneEndpoint, QStringLiteral("4455"));
}

} // namespace
