#pragma once

#include "../ShellFixture.h"

#include "ConnectionServices.h"
#include "NotificationHandler.h"
#include "Preferences.h"
#include "httpProxy/AndroidHttpService.h"
#include "httpProxy/HttpProxy.h"
#include "platform/ane/ExtensionRegistry.h"
#include "platform/ane/host/HostHttpsProxy.h"
#include "platform/runtime/PlatformProfile.h"
#include "views/TrustCertificatePrompt.h"
#include "User.h"
#include "UserCredentials.h"
#include "WCF.h"
#include "components/ConfigItem.h"
#include "platform/net/HttpService.h"
#include "platform/net/UrlOpener.h"
#include "platform/storage/EncryptedLocalStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/PopUp.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/Stage.h"
#include "support/FakeQsvServer.h"
#include "views/AlertPopup.h"
#include "views/ConfirmationPopup.h"
#include "components/UnsavedDataPopup.h"

#include <QTest>

// The application against the loopback QSV server, on real time (the network does not run on
// the virtual clock), with the agreement accepted and the server as the primary host. A test
// signs in when it needs a session.
class SettingsFixture : public ShellFixture {
protected:
    void SetUp() override {
        platform::Clock::useReal();
        WCF::resetInstance();
        platform::net::HttpService::setTrustedCaCertificates(support::FakeQsvServer::testAuthority());
        ASSERT_NE(server.start(), 0);
        Preferences& p = prefs();
        p.HasAcceptedLicenceAgreement = true;
        p.Host = server.address();
        p.RemoteHost = QString();
        p.WcfPort = QString::number(server.port());
        Preferences::SaveToPersistence(QStringLiteral("test"));
        UserCredentials::forget();
        platform::ViewNavigator::setTransitionsEnabled(false);
        ShellFixture::SetUp();
        followSessions();
        platform::net::UrlOpener::clearOpened();
    }
    // What start-up wires for every later session (the shell here is not started): the user is
    // fetched and the homepage tab shown. The end-to-end tests run the real start-up.
    void followSessions() {
        WCF::Instance().addEventListener(QString::fromLatin1(WCF::SESSION_CREATED), [this](platform::Event&) {
            main->RefreshUser();
            main->showHomepageTab();
        }, main.get());
    }
    void TearDown() override {
        if (_proxy) {
            HttpProxy::resetInstance();
            AndroidHttpService::forgetCertificateExceptions();
            platform::ane::ExtensionRegistry::unregisterNativeSide(platform::ane::host::HostHttpsProxy::ExtensionId);
            NotificationHandler::resetInstance();
        }
        ShellFixture::TearDown();
        platform::ViewNavigator::setTransitionsEnabled(true);
        WCF::resetInstance();
        UserCredentials::forget();
        platform::net::HttpService::setTrustedCaCertificates({});
        platform::net::HttpService::clearLoginCredentials();
    }

    // The Android way to the server: through the native HTTPS proxy, which keeps the trusted
    // thumbprints, with the trust prompt for a certificate it does not trust.
    void useHttpsProxy() {
        _proxy = true;
        platform::PlatformProfile::set(platform::PlatformProfile::Kind::Android);
        platform::EncryptedLocalStore::setKeychain(nullptr);
        WCF::resetInstance();
        HttpProxy::resetInstance();
        AndroidHttpService::forgetCertificateExceptions();
        platform::ane::ExtensionRegistry::registerNativeSide(
            platform::ane::host::HostHttpsProxy::ExtensionId,
            [](const QString&) { return std::make_unique<platform::ane::host::HostHttpsProxy>(); });
        ConnectionServices::install();
        TrustCertificatePrompt::install();
        followSessions();
    }

    static Preferences& prefs() { return Preferences::GetCurrentPreferences(QStringLiteral("test")); }
    // The preferences as a new process reads them back.
    static Preferences stored() {
        Preferences::resetForRestart();
        platform::EncryptedLocalStore::dropCaches();
        return prefs();
    }
    static QString text(const char* key) {
        return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
    }
    static bool waitUntil(const std::function<bool()>& done, int ms = 10000) { return support::FakeQsvServer::waitUntil(done, ms); }

    // Signs in as user through the real session and user requests; true once the user is in.
    bool signIn(const QString& user = QStringLiteral("demo"), const QString& password = QStringLiteral("demo")) {
        UserCredentials& c = UserCredentials::Current();
        c.QsvUsername = user;
        c.QsvPassword = password;
        c.SaveToPersistence();
        WCF::Instance().initialise();
        WCF::Instance().CreateSession();
        const bool in = waitUntil([] { return !WCF::Instance().SessionID().isEmpty() && !User::CurrentUser()->FullName().isEmpty(); });
        if (!in) {
            QStringList seen;
            for (const auto& r : server.requests()) seen << r.verb + QLatin1Char(' ') + r.path;
            ADD_FAILURE() << "session " << WCF::Instance().SessionID().toStdString() << " user " << User::CurrentUser()->FullName().toStdString()
                          << " requests " << seen.join(QStringLiteral(", ")).toStdString();
        }
        return in;
    }

    template <class T>
    T* popup() const {
        for (platform::PopUp* p : main->stage()->popUps())
            if (auto* t = qobject_cast<T*>(p)) return t;
        return nullptr;
    }
    QString alertText() const {
        auto* a = popup<AlertPopup>();
        return a ? a->Message() : QString();
    }
    void dismissAlert() {
        if (auto* a = popup<AlertPopup>()) tap(a);
        waitUntil([this] { settle(); return !popup<AlertPopup>(); }, 2000);
    }
    static void tap(QWidget* w) {
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
    }
    // A tap as the toolkit reports it to the screen.
    static void click(QObject* target) {
        auto* dispatcher = dynamic_cast<platform::EventDispatcher*>(target);
        ASSERT_NE(dispatcher, nullptr);
        dispatcher->dispatchEvent(platform::MouseEvent(platform::MouseEvent::CLICK, QPoint(), nullptr));
        settle();
    }
    // The back button of the screen shown (it sits in the action bar, not in the screen).
    QWidget* backButton() const {
        for (QWidget* w : main->window()->findChildren<QWidget*>(QStringLiteral("btnBack")))
            if (w->isVisible()) return w;
        return nullptr;
    }
    void confirm() {
        auto* c = popup<ConfirmationPopup>();
        ASSERT_TRUE(c) << "a question is asked";
        tap(c->btnConfirm());
    }
    void cancel() {
        auto* c = popup<ConfirmationPopup>();
        ASSERT_TRUE(c) << "a question is asked";
        tap(c->btnCancel());
    }
    template <class V>
    V* openScreen(const QVariant& data = {}) {
        main->LoadView(platform::ViewClass::of<V>(), data, 0);
        settle();
        return qobject_cast<V*>(active());
    }

    support::FakeQsvServer server;
    bool _proxy = false;
};
