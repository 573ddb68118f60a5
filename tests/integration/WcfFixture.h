#pragma once

#include "Preferences.h"
#include "StoredTypes.h"
#include "UserCredentials.h"
#include "WCF.h"
#include "WcfClient.h"
#include "platform/net/HttpService.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/storage/EncryptedLocalStore.h"
#include "support/FakeQsvServer.h"
#include "support/RecordingShell.h"

#include <QList>
#include <gtest/gtest.h>
#include <memory>

// Everything a token's responders heard.
struct Outcomes {
    QList<platform::net::ResultEvent> results;
    QList<platform::net::FaultEvent> faults;
    int total() const { return int(results.size() + faults.size()); }
    platform::net::Responder responder() {
        return {[this](const platform::net::ResultEvent& e) { results.append(e); },
                [this](const platform::net::FaultEvent& e) { faults.append(e); }};
    }
};

// WCF against two real HTTPS servers on loopback: "127.0.0.1" stands for Host and "127.0.0.2"
// for RemoteHost, both on the same port, signed by the tests' CA which the client is told to
// trust. Real time, since the replies travel over real sockets.
class WcfFixture : public ::testing::Test {
protected:
    static inline const QString kHost = QStringLiteral("127.0.0.1");
    static inline const QString kRemote = QStringLiteral("127.0.0.2");
    static inline const QString kUser = QStringLiteral("alex.example");
    static inline const QString kPassword = QStringLiteral("p4ss:wörd");

    void SetUp() override {
        platform::Clock::useReal();
        platform::PlatformProfile::set(platform::PlatformProfile::Kind::Android);
        platform::EncryptedLocalStore::setKeychain(nullptr);
        forgetMemory();
        shell = std::make_unique<support::RecordingShell>();
        platform::net::HttpService::setTrustedCaCertificates(support::FakeQsvServer::testAuthority());
        WCF::resetInstance();
        ASSERT_TRUE(support::FakeQsvServer::startPair(primary, secondary));
        Preferences& prefs = prefsNow();
        prefs.Host = kHost;
        prefs.RemoteHost = kRemote;
        prefs.WcfPort = QString::number(primary.port());
        UserCredentials& credentials = UserCredentials::Current();
        credentials.QsvUsername = kUser;
        credentials.QsvPassword = kPassword;
    }

    void TearDown() override {
        WCF::resetInstance();
        platform::net::HttpService::setTrustedCaCertificates({});
        platform::net::HttpService::clearLoginCredentials();
        platform::PlatformProfile::set(platform::PlatformProfile::Kind::Android);
        shell.reset();
        forgetMemory();
    }

    static Preferences& prefsNow() { return Preferences::GetCurrentPreferences(QStringLiteral("test")); }
    static WCF& wcf() { return WCF::Instance(); }
    static bool waitUntil(const std::function<bool()>& done, int ms = 8000) {
        return support::FakeQsvServer::waitUntil(done, ms);
    }

    // initialise, then a session; the servers' records start empty afterwards.
    void openSession() {
        wcf().initialise();
        wcf().CreateSession();
        ASSERT_TRUE(waitUntil([] { return !wcf().SessionID().isEmpty(); }));
        primary.clearRequests();
        secondary.clearRequests();
    }

    // Attaches a recorder to token (which must exist) and waits for its one outcome.
    static void awaitOutcome(const WCF::Token& token, Outcomes& outcomes) {
        ASSERT_NE(token, nullptr);
        token->addResponder(outcomes.responder());
        ASSERT_TRUE(waitUntil([&] { return outcomes.total() >= 1; }));
    }

    support::FakeQsvServer primary{kHost};
    support::FakeQsvServer secondary{kRemote};
    std::unique_ptr<support::RecordingShell> shell;

private:
    static void forgetMemory() {
        Preferences::resetForRestart();
        UserCredentials::forget();
        platform::EncryptedLocalStore::dropCaches();
        StoredTypes::registerAll();
    }
};
