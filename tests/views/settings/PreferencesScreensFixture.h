/*
 * Takes a test from an empty process state to a signed-in application and back again, and supplies
 * the steps in between: open a screen, press its controls, wait, then read back requests, popups
 * and the stored record. WCF, User, UserPreferences and UserCredentials are shared by the whole
 * process, so SetUp and TearDown both reset state there, and a derived fixture that overrides
 * either must call the base. Replies are awaited with waitUntil(), which spends real time;
 * animations and timers move with advance().
 */
#pragma once

// The application at scale 1 with a session on the loopback QSV server (the simulator in
// process) and its user signed in, for the screens that edit the server-side preferences. The
// clock stays virtual: replies travel over real sockets while timers wait for advance().
#include "../ShellFixture.h"

#include "Preferences.h"
#include "User.h"
#include "UserCredentials.h"
#include "UserPreferences.h"
#include "WCF.h"
#include "components/UnsavedDataPopup.h"
#include "platform/net/HttpService.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "support/FakeQsvServer.h"
#include "views/AlertPopup.h"
#include "views/BaseView.h"
#include "views/ErrorNotification.h"
#include "views/HomepageView.h"
#include "utility/Utility.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

class PreferencesScreensFixture : public ShellFixture {
protected:
    void SetUp() override {
        WCF::resetInstance();
        User::clearUser();
        // Null here lets a test tell that a save has made a record current.
        UserPreferences::setCurrentPrefs(nullptr);
        // Must be in place before the session is created, as the client checks the loopback
        // server's certificate against this authority.
        platform::net::HttpService::setTrustedCaCertificates(support::FakeQsvServer::testAuthority());
        // The port is known once the server has started, so the preferences are filled in
        // afterwards.
        ASSERT_NE(server.start(), 0);
        Preferences& p = Preferences::GetCurrentPreferences(QStringLiteral("test"));
        p.HasAcceptedLicenceAgreement = true;
        p.Host = QString();  // no start-up connection of the application's own
        p.RemoteHost = QString();
        p.WcfPort = QString::number(server.port());
        ShellFixture::SetUp();
        // Set after the shell is up: with Host empty during start-up, the session created below is
        // the one the tests work with.
        p.Host = server.address();
        UserCredentials::Current().QsvUsername = QStringLiteral("alex.example");
        UserCredentials::Current().QsvPassword = QStringLiteral("secret");
        WCF::Instance().initialise();
        WCF::Instance().CreateSession();
        // The session arrives by a reply over the socket. The user record below takes its ID from
        // that session, so it has to wait.
        ASSERT_TRUE(waitUntil([] { return !WCF::Instance().SessionID().isEmpty(); }));
        User::setCurrentUser(User::FromJSON(QStringLiteral(R"({"ID":"%1","FullName":"Alex Example"})").arg(userId())));
        // Drops the sign-in traffic, so that request counts in the tests start at zero.
        server.clearRequests();
    }
    void TearDown() override {
        Utility().dispose();
        ShellFixture::TearDown();
        WCF::resetInstance();
        UserPreferences::setCurrentPrefs(nullptr);
        UserCredentials::forget();
        platform::net::HttpService::setTrustedCaCertificates({});
        platform::net::HttpService::clearLoginCredentials();
        // Objects given to deleteLater() wait for an event loop, and none runs between tests, so
        // they are deleted here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static QString text(const char* key) {
        return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
    }
    QString userId() { return server.session().userId; }
    QString preferencesPath() { return QStringLiteral("user/") + userId() + QStringLiteral("/preferences"); }
    // Settles while the loop runs, so that both replies and deferred work arrive.
    static bool waitUntil(const std::function<bool()>& done, int ms = 8000) {
        // Settling comes before the check, so done() sees the state after deferred work has run.
        // The result is false if the time runs out first.
        return support::FakeQsvServer::waitUntil([&] {
            settle();
            return done();
        }, ms);
    }
    // The condition is never met, so the full time passes. Used before checking that something did
    // not happen.
    static void linger(int ms = 300) { waitUntil([] { return false; }, ms); }

    // Opens a screen as the settings hub does: LoadView with the local preferences, slid in.
    template <class T>
    T* openAsTheHubDoes(bool withPreferences = false) {
        main->LoadView(platform::ViewClass::of<T>(),
                       withPreferences ? QVariant::fromValue(Preferences::GetCurrentPreferences(QStringLiteral("test"))) : QVariant());
        advance(1000);  // the slide
        // Null if a different screen ended up on top.
        return qobject_cast<T*>(active());
    }

    // Sends the CLICK event straight to the control, without mouse position or hit testing. A
    // failed ASSERT ends this helper, not the calling test.
    static void click(QObject* target) {
        auto* dispatcher = dynamic_cast<platform::EventDispatcher*>(target);
        ASSERT_NE(dispatcher, nullptr);
        dispatcher->dispatchEvent(platform::MouseEvent(platform::MouseEvent::CLICK, QPoint(), nullptr));
    }
    template <class P>
    static P* openPopup() {
        // Searches the application's widgets rather than the screen's children. A popup on its way
        // out counts as closed.
        for (QWidget* w : QApplication::allWidgets())
            if (auto* p = qobject_cast<P*>(w); p && p->isOpen() && !p->isClosing()) return p;
        return nullptr;
    }
    QStringList alerts() const {
        QStringList shown;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* p = qobject_cast<AlertPopup*>(w); p && p->isOpen() && !p->isClosing()) shown.append(p->Message());
        return shown;
    }
    // Empty both when the active screen has no error strip and when there is no such screen, so a
    // non-empty text works as a wait condition.
    QString stripText() const {
        auto* view = qobject_cast<BaseView*>(active());
        return view && view->errorNotification() ? view->errorNotification()->ErrorMessage() : QString();
    }
    // Both verb and path must match exactly: "profileimage" does not count requests to
    // "user/<id>/profileimage".
    int requestsTo(const QString& verb, const QString& path) const {
        int n = 0;
        for (const auto& r : server.requests())
            if (r.path == path && r.verb == verb) ++n;
        return n;
    }
    static QJsonObject parsed(const QByteArray& json) { return QJsonDocument::fromJson(json).object(); }
    static QString screensDir() {
        const QString dir = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../screens")).absolutePath();
        QDir().mkpath(dir);
        return dir;
    }
    void screenshot(const QString& name) {
        settle();
        const QImage shot = main->window()->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        ASSERT_TRUE(shot.save(screensDir() + QLatin1Char('/') + name));
    }

    // gtest builds a new fixture object for each test, so no record, fault or request carries over
    // from one to the next.
    support::FakeQsvServer server;
};
