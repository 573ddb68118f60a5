/*
 * Signs the application in to a simulated company and gives presence tests the means to drive its
 * screens and read the outcome. SetUp seeds and starts the server, points preferences and
 * credentials at it, builds the shell, then waits for the session before it asks for the user.
 * From there one group of helpers acts on the active screen, while another reads the server's own
 * record, so a test can compare what was shown with what was saved. Session, settings and
 * credentials live in process-wide objects, so both SetUp and TearDown reset them.
 */
#pragma once

#include "../ShellFixture.h"

#include "Preferences.h"
#include "ServerSettings.h"
#include "User.h"
#include "UserCredentials.h"
#include "WCF.h"
#include "components/ConfigItem.h"
#include "platform/net/HttpService.h"
#include "platform/ui/Button.h"
#include "platform/ui/ItemRenderer.h"
#include "platform/ui/List.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/ToggleSwitch.h"
#include "support/FakeQsvServer.h"
#include "support/TestEnvironment.h"
#include "views/BaseView.h"
#include "views/presence/EditProfile.h"
#include "support/ScreenActions.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>

// The application signed in to the simulator's demo company (the run command's company) on the
// home tab, the user and the do-not-disturb list loaded, screens changing at once, real time.
class PresenceFixture : public ShellFixture {
protected:
    static constexpr const char* FOCUS_TIME = "7a1f0000-0000-4000-8000-000000000006";
    static constexpr const char* AVAILABLE = "7a1f0000-0000-4000-8000-000000000001";
    static constexpr const char* LUNCH = "7a1f0000-0000-4000-8000-000000000004";
    static constexpr const char* OUT_OF_OFFICE = "7a1f0000-0000-4000-8000-000000000005";

    void SetUp() override {
        platform::Clock::useReal();
        WCF::resetInstance();
        // Emptied first, so that the wait on HasDndMessages below cannot be met by a list left
        // from an earlier test.
        ServerSettings::Instance().setDndMessages(std::nullopt);
        platform::net::HttpService::setTrustedCaCertificates(support::FakeQsvServer::testAuthority());
        QString error;
        const auto seed = qsvsim::Company::loadSeed(support::sourceDir() + QStringLiteral("/tools/qsv-sim/data/company.json"), &error);
        ASSERT_TRUE(seed) << error.toStdString();
        server.company() = qsvsim::Company(*seed);
        server.company().setFixedPicture(support::FakeQsvServer::profileImageBase64());
        // Started before the preferences are filled, because the address and port written there
        // are read from the running server.
        ASSERT_NE(server.start(), 0);
        Preferences& p = Preferences::GetCurrentPreferences(QStringLiteral("test"));
        p.HasAcceptedLicenceAgreement = true;
        p.Host = server.address();
        p.RemoteHost = QString();
        p.WcfPort = QString::number(server.port());
        UserCredentials::forget();
        UserCredentials::Current().QsvUsername = QStringLiteral("demo");
        UserCredentials::Current().QsvPassword = QStringLiteral("demo");
        platform::ViewNavigator::setTransitionsEnabled(false);
        ShellFixture::SetUp();
        WCF::Instance().initialise();
        WCF::Instance().CreateSession();
        // The session id arrives with a reply, so RefreshUser has to wait for it.
        ASSERT_TRUE(waitUntil([] { return !WCF::Instance().SessionID().isEmpty(); }));
        main->RefreshUser();
        ASSERT_TRUE(waitUntil([] {
            // Six is the size of the seeded user's list: a profile added to or taken from the seed
            // makes this wait time out.
            return User::CurrentUser()->PresenceProfiles().size() == 6 && ServerSettings::Instance().HasDndMessages();
        }));
        main->showHomepageTab();
        settle();
        // Drops the sign-in traffic, so that requestsTo counts what the test itself caused.
        server.clearRequests();
    }
    // Also puts back the locale chain, which SetUp here leaves alone but a derived fixture may
    // have changed.
    void TearDown() override {
        ShellFixture::TearDown();
        platform::ViewNavigator::setTransitionsEnabled(true);
        WCF::resetInstance();
        ServerSettings::Instance().setDndMessages(std::nullopt);
        UserCredentials::forget();
        platform::net::HttpService::setTrustedCaCertificates({});
        platform::net::HttpService::clearLoginCredentials();
        platform::ResourceManager::Instance().setLocaleChain({QStringLiteral("en_GB")});
    }

    // Settles before each check, so that the condition sees screens already updated by the
    // replies. A timeout shows only in the result, which the caller has to test.
    static bool waitUntil(const std::function<bool()>& done, int ms = 8000) {
        return support::FakeQsvServer::waitUntil([&] {
            settle();
            return done();
        }, ms);
    }
    static QString text(const char* key) {
        return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
    }
    static QString noChange() { return QLatin1Char('(') + text("NoChange").toLower() + QLatin1Char(')'); }

    static PresenceProfile* userProfile(const QString& id) {
        for (PresenceProfile* p : User::CurrentUser()->PresenceProfiles())
            if (p && p->Id() == id) return p;
        return nullptr;
    }
    // The editor as the choosing screen opens it: with one of the user's profiles, or none.
    EditProfile* openEditor(PresenceProfile* profile = nullptr) {
        // Without a profile the screen gets an invalid QVariant, not one holding a null pointer.
        main->LoadView(platform::ViewClass::of<EditProfile>(), profile ? QVariant::fromValue(profile) : QVariant());
        settle();
        return editor();
    }
    EditProfile* editor() const { return qobject_cast<EditProfile*>(active()); }
    // The editor of an existing profile once its reply is in.
    EditProfile* openLoaded(const QString& id) {
        // An id the user does not have becomes nullptr here, which openEditor takes as a request
        // for an editor without a profile.
        EditProfile* view = openEditor(userProfile(id));
        if (!view) return nullptr;
        // Asks for the active editor again at each poll instead of keeping view, so a screen
        // closed meanwhile is not touched.
        if (!waitUntil([&] { return editor() && editor()->viewData()->loaded(); })) return nullptr;
        return editor();
    }

    // A tap as the finger makes it: press and release in the middle of the widget.
    static void tap(QWidget* w) {
        // A failed ASSERT leaves this helper only; the calling test carries on.
        ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        settle();
    }
    // Types into a text row as the keyboard would.
    static void type(ConfigItem* row, const QString& value) {
        // The old text is removed first, so an empty value leaves the box empty.
        QLineEdit* box = row->textDisplay();
        box->selectAll();
        box->del();
        QTest::keyClicks(box, value);
        settle();
    }
    // Taps the row of the list showing label.
    static void tapRow(platform::List* list, const QString& label) {
        // Searches the rows in view, so one scrolled out of sight counts as missing. It returns
        // straight after the tap, since the choice may close the screen that owns the list.
        for (platform::ItemRenderer* r : list->dataGroup()->renderersInView())
            if (list->itemToLabel(r->data()) == label) {
                tap(r);
                return;
            }
        ADD_FAILURE() << "no row " << label.toStdString();
    }
    // Read from the data provider, so rows out of view are included and positions can be compared
    // with selectedIndex().
    static QStringList labels(platform::List* list) {
        QStringList out;
        for (int i = 0; i < list->dataProvider()->length(); ++i) out << list->itemToLabel(list->dataProvider()->getItemAt(i));
        return out;
    }

    // The simulator's record of a profile, and one of its settings by kind.
    QJsonObject storedProfile(const QString& id) {
        for (const QJsonValue& p : server.company().userRecord().value(QStringLiteral("PresenceProfiles")).toArray())
            if (p.toObject().value(QStringLiteral("Id")).toString() == id) return p.toObject();
        return {};
    }
    QJsonObject storedProfileNamed(const QString& name) {
        for (const QJsonValue& p : server.company().userRecord().value(QStringLiteral("PresenceProfiles")).toArray())
            if (p.toObject().value(QStringLiteral("Name")).toString() == name) return p.toObject();
        return {};
    }
    // The ":#" ends the type name: kind Abc matches "Abc:#Some.Space" but not
    // "AbcDef:#Some.Space". Gives an empty object when the profile has no such setting.
    static QJsonObject setting(const QJsonObject& profile, const char* kind) {
        for (const QJsonValue& s : profile.value(QStringLiteral("PresenceDetailState")).toArray())
            if (s.toObject().value(QStringLiteral("__type")).toString().startsWith(QLatin1String(kind) + QStringLiteral(":#")))
                return s.toObject();
        return {};
    }
    int requestsTo(const QString& verbAndPath) const {
        int n = 0;
        for (const auto& r : server.requests())
            if (r.verb + QLatin1Char(' ') + r.path == verbAndPath) ++n;
        return n;
    }
    // Empty text can mean no notification, or an active screen that is not a BaseView.
    QString stripText() const {
        auto* view = qobject_cast<BaseView*>(active());
        return view && view->errorNotification() ? view->errorNotification()->ErrorMessage() : QString();
    }

    support::FakeQsvServer server;
};
