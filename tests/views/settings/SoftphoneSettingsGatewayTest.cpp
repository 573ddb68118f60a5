// The softphone settings applied to the running softphone: the simulator's gateway over loopback
// RTMP sees the new registration and the failover device; during a call only the audio changes.
#include "../CallScreensGatewayFixture.h"

#include "Softphone.h"
#include "components/ConfigItem.h"
#include "dto/ContactNumber.h"
#include "enums/DestinationTypes.h"
#include "enums/PhysicalDeviceTypes.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/Button.h"
#include "platform/ui/ItemRenderer.h"
#include "platform/ui/List.h"
#include "platform/ui/MouseEvent.h"
#include "views/settings/SoftphoneSettingsView.h"

#include <QSlider>

namespace {

// Each test starts on a live registration as 4455, drives the settings view through the helpers
// below, and reads the outcome from the gateway's command log or from the preferences the
// softphone holds.
class SoftphoneSettingsOnGateway : public CallScreensGatewayFixture {
protected:
    void SetUp() override {
        // The base goes first: the lambda below dereferences the current user, who has to exist by
        // then.
        CallScreensGatewayFixture::SetUp();
        // The user's own numbers: two softphone extensions, the desk phone and a mobile.
        auto* user = User::CurrentUser();
        // The list is read back from the user on each call and set again with one entry more, so
        // numbers added earlier are kept. Setting a list of one would drop them.
        auto add = [user](const char* number, int type, int physical) {
            auto* n = new ContactNumber;
            n->setNumber(QString::fromLatin1(number));
            n->setDisplayNumber(QString::fromLatin1(number));
            n->setDestinationType(type);
            n->setPhysicalDeviceType(physical);
            QList<ContactNumber*> numbers = user->Numbers();
            numbers << n;
            user->setNumbers(numbers);
        };
        add("4455", DestinationTypes::Softphone, PhysicalDeviceTypes::SIPExtension);
        add("4456", DestinationTypes::Softphone2, PhysicalDeviceTypes::SIPExtension);
        add("07700900461", DestinationTypes::Mobile, -1);
    }
    SoftphoneSettingsView* open() {
        main->showHomepageTab();
        main->LoadView(platform::ViewClass::of<SoftphoneSettingsView>(), {}, 0);
        settle();
        return qobject_cast<SoftphoneSettingsView*>(active());
    }
    // The number is turned into an index in the collection, and the row is the visible renderer
    // carrying that index. A miss is recorded as a non-fatal failure, so the test runs on with its
    // old selection.
    static void pick(platform::List* list, platform::ArrayCollection* items, const QString& number) {
        list->validateNow();
        for (int i = 0; i < items->length(); ++i) {
            if (items->getItemAt(i).value<ContactNumber*>()->Number() != number) continue;
            for (platform::ItemRenderer* r : list->findChildren<platform::ItemRenderer*>())
                if (r->itemIndex() == i && r->isVisible()) {
                    QTest::mouseClick(r, Qt::LeftButton, {}, r->rect().center());
                    settle();
                    return;
                }
        }
        ADD_FAILURE() << "no row for " << number.toStdString();
    }
    static void save(SoftphoneSettingsView* view) {
        // The click event goes straight to the button's listeners, so it does not matter where the
        // button lies on the screen.
        view->btnSave()->dispatchEvent(platform::MouseEvent(platform::MouseEvent::CLICK, QPoint(), nullptr));
        settle();
    }
    // Goes through the whole log since the gateway began, not just the last command. A command
    // without arguments adds an empty string.
    QStringList failoversNamed() const {
        QStringList out;
        for (const auto& c : rig->gateway.commands())
            if (c.name == u"SetFailOverDevice") out << c.args.value(0).toString();
        return out;
    }
};

TEST_F(SoftphoneSettingsOnGateway, ANewEndpointAndFailoverReachTheGatewayAtOnce) {
    // Pins the starting extension, so that seeing 4456 later can only be the result of the save.
    ASSERT_EQ(rig->gateway.lastExtension(), QStringLiteral("4455"));
    SoftphoneSettingsView* view = open();
    ASSERT_TRUE(view);
    pick(view->listSoftphone(), view->softphoneDevices(), QStringLiteral("4456"));
    // The failover is picked after the endpoint, since choosing an endpoint rebuilds the failover
    // list and puts its selection back to the stored one.
    pick(view->listFailoverDevice(), view->failoverDevices(), QStringLiteral("07700900461"));
    view->row(QStringLiteral("cfgEchoSuppression"))->setIsChecked(false);
    view->slMicGain()->setValue(72);
    save(view);
    // The extension alone is not enough: the gateway can have seen it before the handler is
    // connected and ready again.
    ASSERT_TRUE(waitUntil([&] { return rig->gateway.lastExtension() == QStringLiteral("4456") && handler->isConnected() && handler->isReady(); }))
        << "the softphone registers again as its new endpoint";
    ASSERT_TRUE(waitUntil([&] { return failoversNamed().contains(QStringLiteral("07700900461")); }));
    // Read from the running softphone rather than from the stored preferences, which shows that
    // the values were applied and not just saved.
    const Preferences* applied = Softphone::Instance().CurrentPreferences();
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->MicrophoneGain, 72);
    EXPECT_FALSE(applied->UseSoftphoneEchoSuppression);
}

TEST_F(SoftphoneSettingsOnGateway, AFailoverDeviceTheUserNoLongerHasIsNeverNamed) {
    Preferences& p = Preferences::GetCurrentPreferences(QStringLiteral("test"));
    // The reference changes the preferences in place, and it is done before the connect below so
    // that the new connection meets the foreign number.
    p.SoftphoneFailoverDevice = QStringLiteral("07700111222");  // another user's mobile
    const size_t before = rig->gateway.commands().size();
    handler->connect(true);
    // Either condition ends the wait, possibly before a failover command would have been sent. The
    // pump that follows leaves time for a late one, without which the negative check would prove
    // little.
    ASSERT_TRUE(waitUntil([&] { return rig->gateway.commands().size() > before || (handler->isConnected() && handler->isReady()); }));
    support::SoftphoneOnGateway::pump(300);
    EXPECT_FALSE(failoversNamed().contains(QStringLiteral("07700111222")));
}

TEST_F(SoftphoneSettingsOnGateway, DuringACallTheGainAndEchoSuppressionChangeAndTheCallGoesOn) {
    Softphone::Instance().call(QStringLiteral("2001"));
    ASSERT_TRUE(waitUntil([&] { return handler->CallCount() == 1 && stateOf(handler->CurrentCallId()) == CallState::IN_CALL; }));
    // The id is kept so that the last checks look at this very call and not at whichever is
    // current by then.
    const QString call = handler->CurrentCallId();
    SoftphoneSettingsView* view = open();
    view->slMicGain()->setValue(15);
    view->row(QStringLiteral("cfgEchoSuppression"))->setIsChecked(false);
    // The endpoint is changed as well, so the save carries one setting that has to wait besides
    // the two that apply at once.
    pick(view->listSoftphone(), view->softphoneDevices(), QStringLiteral("4456"));
    save(view);
    const Preferences* applied = Softphone::Instance().CurrentPreferences();
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->MicrophoneGain, 15);
    EXPECT_FALSE(applied->UseSoftphoneEchoSuppression);
    // Both checks below expect that nothing happened, so a hang-up or a new registration is first
    // given time to show itself.
    support::SoftphoneOnGateway::pump(300);
    EXPECT_EQ(stateOf(call), CallState::IN_CALL) << "the call is not broken off for the new settings";
    EXPECT_EQ(rig->gateway.lastExtension(), QStringLiteral("4455")) << "the endpoint waits for the call to end";
}

} // namespace
