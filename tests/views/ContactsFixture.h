#pragma once

#include "ShellFixture.h"

#include "Preferences.h"
#include "UserCredentials.h"
#include "WCF.h"
#include "platform/net/HttpService.h"
#include "platform/net/UrlOpener.h"
#include "platform/storage/EncryptedLocalStore.h"
#include "qsv-sim/Company.h"
#include "qsv-sim/QsvServer.h"
#include "support/FakeQsvServer.h"
#include "support/RecordingDialler.h"
#include "support/TestEnvironment.h"

#include <QJsonObject>
#include <memory>

// The application signed in as the demo user of the simulator's seeded company (the one
// scripts/run shows), on a loopback HTTPS host in process, on the virtual clock: the screens' own
// timers move only when the test advances the clock, while replies come over real sockets.
class ContactsFixture : public ShellFixture {
protected:
    void SetUp() override {
        platform::EncryptedLocalStore::setKeychain(nullptr);
        WCF::resetInstance();
        platform::net::HttpService::setTrustedCaCertificates(support::FakeQsvServer::testAuthority());
        QString error;
        const auto seed = qsvsim::Company::loadSeed(support::sourceDir() + QStringLiteral("/tools/qsv-sim/data/company.json"), &error);
        ASSERT_TRUE(seed) << error.toStdString();
        company = std::make_unique<qsvsim::Company>(*seed);
        server = std::make_unique<qsvsim::QsvServer>(*company, QStringLiteral("127.0.0.1"));
        const QString certs = support::FakeQsvServer::certificateDir();
        ASSERT_TRUE(server->setIdentity(certs + QStringLiteral("/server.crt"), certs + QStringLiteral("/server.key")));
        ASSERT_NE(server->start(), 0);
        Preferences& p = Preferences::GetCurrentPreferences(QStringLiteral("test"));
        p.Host = QStringLiteral("127.0.0.1");
        p.RemoteHost = QString();
        p.WcfPort = QString::number(server->port());
        UserCredentials::Current().QsvUsername = QStringLiteral("demo");
        UserCredentials::Current().QsvPassword = QStringLiteral("demo");
        ShellFixture::SetUp();
        platform::net::UrlOpener::clearOpened();
        signIn();
    }
    void TearDown() override {
        ShellFixture::TearDown();
        WCF::resetInstance();
        server.reset();
        company.reset();
        UserCredentials::forget();
        platform::net::HttpService::setTrustedCaCertificates({});
        platform::net::HttpService::clearLoginCredentials();
    }

    void signIn() {
        WCF::Instance().initialise();
        WCF::Instance().CreateSession();
        ASSERT_TRUE(waitFor([] { return !WCF::Instance().SessionID().isEmpty(); }));
        main->RefreshUser();
        ASSERT_TRUE(waitFor([] { return User::CurrentUser() && !User::CurrentUser()->Directories().isEmpty(); }));
        server->clearRequests();
    }

    // Runs the event loop (real time, for the sockets) with the virtual clock's due work done.
    static bool waitFor(const std::function<bool()>& done, int ms = 8000) {
        return support::FakeQsvServer::waitUntil([&] {
            settle();
            return done();
        }, ms);
    }
    // What the client asked of the server, by operation path, since the last clear.
    int requestsTo(const QString& path) const { return int(server->requestsTo(path).size()); }

    std::unique_ptr<qsvsim::Company> company;
    std::unique_ptr<qsvsim::QsvServer> server;
    support::RecordingDialler dialler;
};
