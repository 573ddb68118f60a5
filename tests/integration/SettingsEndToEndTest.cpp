// The settings screens as a user walks them, against the local server simulator running as a
// process of its own: the account changed from demo to demo2 and back through the connection
// screen, then the softphone switched on from its settings and a call to the echo extension.
#include "SimulatorProcess.h"
#include "app/StartupFixture.h"

#include "ConnectionServices.h"
#include "ISIPCallHandler.h"
#include "Softphone.h"
#include "Telephony.h"
#include "UserCredentials.h"
#include "components/ConfigItem.h"
#include "dto/ContactNumber.h"
#include "mediaGateway/CallState.h"
#include "httpProxy/HttpProxy.h"
#include "platform/net/HttpService.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/Button.h"
#include "platform/ui/ItemRenderer.h"
#include "platform/ui/Label.h"
#include "platform/ui/List.h"
#include "platform/ui/MouseEvent.h"
#include "qsv-sim/Company.h"
#include "support/FakeQsvServer.h"
#include "support/RecordingAudio.h"
#include "utility/Utility.h"
#include "views/HomepageView.h"
#include "views/settings/ConnectionSettingsView.h"
#include "views/settings/InitialConnectionSettingsView.h"
#include "views/settings/SettingsView.h"
#include "views/settings/SoftphoneSettingsView.h"

#include <QLineEdit>
#include <QTest>

namespace {

void tap(QObject* c) {
    dynamic_cast<platform::EventDispatcher*>(c)->dispatchEvent(platform::MouseEvent(platform::MouseEvent::CLICK, QPoint(), nullptr));
}

// Types into the row's box as a user does: the old text selected and replaced.
void typeInto(ConfigItem* row, const QString& value) {
    QLineEdit* box = row->textDisplay();
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, value);
}

class SettingsEndToEndTest : public StartupFixture {
protected:
    void SetUp() override {
        StartupFixture::SetUp();
        platform::Clock::useReal();
        platform::PlatformProfile::set(platform::PlatformProfile::Kind::Android);
        platform::net::HttpService::setTrustedCaCertificates(support::FakeQsvServer::testAuthority());
        // The call's audio is recorded: the sound path is tested on a private sound server elsewhere.
        Softphone::Parts parts = Softphone::makeParts();
        parts.audio = [](Softphone&) { return std::make_unique<support::RecordingAudio>(); };
        Softphone::setParts(parts);
        QString error;
        ASSERT_TRUE(sim.start({}, &error)) << error.toStdString();
        const auto seed = qsvsim::Company::loadSeed(QStringLiteral(QSVSIM_SEED), &error);
        ASSERT_TRUE(seed) << error.toStdString();
        const QJsonObject other = seed->value(QStringLiteral("otherAccounts")).toArray().first().toObject();
        demo2Password = other.value(QStringLiteral("credentials")).toObject().value(QStringLiteral("Password")).toString();
        demo2Name = other.value(QStringLiteral("user")).toObject().value(QStringLiteral("FullName")).toString();
        demoName = seed->value(QStringLiteral("user")).toObject().value(QStringLiteral("FullName")).toString();
        Preferences& p = Preferences::GetCurrentPreferences(QStringLiteral("test"));
        p.HasAcceptedLicenceAgreement = true;
        p.Host = QStringLiteral("127.0.0.1");
        p.WcfPort = QString::number(sim.port());
        p.SipPort = QString::number(sim.gatewayPort()) + QStringLiteral("/SIPGateway");
        ASSERT_NO_FATAL_FAILURE(storeSignedIn(QStringLiteral("demo"), QStringLiteral("demo")));
    }
    void TearDown() override {
        tearDownConnected();
        sim.stop();
    }
    void configure(Main&) override { ConnectionServices::install(); }

    bool waitUntil(const std::function<bool()>& done, int ms = 15000) {
        return support::FakeQsvServer::waitUntil([&] {
            settle();
            return done();
        }, ms);
    }
    // The user's name as the homepage shows it.
    QString homepageName() const {
        auto* home = main ? activeAs<HomepageView>() : nullptr;
        const auto* name = home ? home->findChild<platform::Label*>(QStringLiteral("lblUserFullname")) : nullptr;
        return name ? name->text() : QString();
    }
    // The hub as the homepage opens it, then one of its rows.
    void openFromHub(const char* row) {
        main->LoadView(platform::ViewClass::of<SettingsView>());
        ASSERT_TRUE(waitUntil([&] { return activeAs<SettingsView>() != nullptr; }));
        tap(activeAs<SettingsView>()->row(QString::fromLatin1(row)));
        settle();
    }
    void signInAs(const QString& user, const QString& password, const QString& expectedName) {
        openFromHub("cfgConnection");
        auto* view = activeAs<ConnectionSettingsView>();
        ASSERT_TRUE(view);
        typeInto(view->row(QStringLiteral("cfgUsername")), user);
        typeInto(view->row(QStringLiteral("cfgPassword")), password);
        tap(view->btnSave());
        ASSERT_TRUE(waitUntil([&] {
            const User* now = User::CurrentUser();
            return homepageName() == expectedName && now->FullName() == expectedName && !now->Numbers().isEmpty();
        })) << "the homepage of " << user.toStdString();
    }

    SimulatorProcess sim;
    QString demo2Password;
    QString demo2Name;
    QString demoName;
};

TEST_F(SettingsEndToEndTest, TheAccountChangesToDemo2AndBackAndTheSoftphoneSwitchedOnCallsTheEchoExtension) {
    startMain();
    ASSERT_TRUE(waitUntil([&] { return homepageName() == demoName; }));
    const QString demoUserId = WCF::Instance().UserID();

    signInAs(QStringLiteral("demo2"), demo2Password, demo2Name);
    EXPECT_NE(WCF::Instance().UserID(), demoUserId);
    EXPECT_EQ(UserCredentials::Current().QsvUsername, QStringLiteral("demo2"));
    signInAs(QStringLiteral("demo"), QStringLiteral("demo"), demoName);
    EXPECT_EQ(WCF::Instance().UserID(), demoUserId);

    // The softphone, off after the change of account, is switched on from its settings with the
    // demo user's softphone extension.
    EXPECT_FALSE(Preferences::GetCurrentPreferences(QStringLiteral("test")).IsSoftphoneEnabled);
    openFromHub("cfgSoftphone");
    auto* view = activeAs<SoftphoneSettingsView>();
    ASSERT_TRUE(view);
    // The lists are filled once the screen has slid in and is activated.
    ASSERT_TRUE(waitUntil([&] { return view->softphoneDevices()->length() > 0; }));
    view->row(QStringLiteral("cfgSoftphoneEnabled"))->setIsChecked(true);
    QString endpoint;
    for (int i = 0; i < view->softphoneDevices()->length(); ++i)
        if (view->softphoneDevices()->getItemAt(i).value<ContactNumber*>()->DestinationType() == 1002) {
            endpoint = view->softphoneDevices()->getItemAt(i).value<ContactNumber*>()->Number();
            view->listSoftphone()->validateNow();
            for (platform::ItemRenderer* r : view->listSoftphone()->findChildren<platform::ItemRenderer*>())
                if (r->itemIndex() == i && r->isVisible()) QTest::mouseClick(r, Qt::LeftButton, {}, r->rect().center());
        }
    ASSERT_FALSE(endpoint.isEmpty());
    settle();
    tap(view->btnSave());
    ASSERT_TRUE(waitUntil([&] {
        ISoftphone* s = ISoftphone::Instance();
        return s && s->SIPHandler() && s->SIPHandler()->isConnected() && s->SIPHandler()->isReady();
    })) << "the softphone registers with the gateway";
    EXPECT_EQ(Preferences::GetCurrentPreferences(QStringLiteral("test")).SoftphoneEndpoint, endpoint);
    EXPECT_EQ(Preferences::GetCurrentPreferences(QStringLiteral("test")).DiallingMode, 3) << "switching it on made it the mode";

    Telephony::MakeCall(QStringLiteral("2999"));
    ASSERT_TRUE(waitUntil([&] {
        ISIPCallHandler* sip = ISoftphone::Instance()->SIPHandler();
        return sip->CurrentCall() && sip->CurrentCall()->State() == CallState::IN_CALL;
    })) << "the echo extension answers";
    ISoftphone::Instance()->SIPHandler()->endCall(ISoftphone::Instance()->SIPHandler()->CurrentCallId());
    ASSERT_TRUE(waitUntil([&] { return !ISoftphone::Instance()->SIPHandler()->HasCall(); }));
}

// A run that began at the first-run screen: a later change of account brings the new user's
// session, and with it the user and their homepage, as on a run that started signed in.
TEST_F(SettingsEndToEndTest, AfterTheFirstRunTheAccountChangesToDemo2AndBack) {
    Preferences& p = Preferences::GetCurrentPreferences(QStringLiteral("test"));
    p.Host = QString();
    Preferences::SaveToPersistence(QStringLiteral("test"));
    Preferences::resetForRestart();
    startMain();
    ASSERT_TRUE(waitUntil([&] { return activeAs<InitialConnectionSettingsView>() != nullptr; }));
    auto* first = activeAs<InitialConnectionSettingsView>();
    typeInto(first->cfgHost(), QStringLiteral("127.0.0.1"));
    typeInto(first->cfgUsername(), QStringLiteral("demo"));
    typeInto(first->cfgPassword(), QStringLiteral("demo"));
    tap(first->btnSave());
    ASSERT_TRUE(waitUntil([&] { return homepageName() == demoName; })) << "the demo user's homepage after the first run";

    signInAs(QStringLiteral("demo2"), demo2Password, demo2Name);
    signInAs(QStringLiteral("demo"), QStringLiteral("demo"), demoName);
}

} // namespace
