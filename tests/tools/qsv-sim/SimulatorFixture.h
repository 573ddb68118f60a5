/*
 * Runs the client's REST layer against a simulator started for each test and turns its
 * asynchronous tokens into plain results. SetUp() loads the seed, starts the simulator and points
 * the process-wide preferences and credentials at it; TearDown() drops the client before the
 * simulator and then clears that state. No session is open after SetUp(): a test that needs one
 * calls openSession() first. Waiting runs the event loop, which also serves the simulator in the
 * same process.
 */
#pragma once

#include "Preferences.h"
#include "StoredTypes.h"
#include "UserCredentials.h"
#include "WCF.h"
#include "platform/net/HttpService.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/storage/EncryptedLocalStore.h"
#include "qsv-sim/Simulator.h"
#include "support/FakeQsvServer.h"
#include "support/RecordingShell.h"
#include "support/TestEnvironment.h"

#include <QJsonDocument>
#include <gtest/gtest.h>
#include <memory>

// The client's REST layer against the simulator with the demo company of tools/qsv-sim/data,
// both hosts on a free port, the client logged in as the demo user.
class SimulatorFixture : public ::testing::Test {
protected:
    // done separates a fault without a status from no outcome at all: both leave ok false and
    // status 0.
    struct Outcome {
        bool done = false;
        bool ok = false;
        int status = 0;
        QString text;  // the result, or the fault's content
    };

    void SetUp() override {
        // The test listener has already switched to the virtual clock, but waiting on real
        // connections needs real time.
        platform::Clock::useReal();
        platform::PlatformProfile::set(platform::PlatformProfile::Kind::Android);
        platform::EncryptedLocalStore::setKeychain(nullptr);
        forgetMemory();
        shell = std::make_unique<support::RecordingShell>();
        platform::net::HttpService::setTrustedCaCertificates(support::FakeQsvServer::testAuthority());
        WCF::resetInstance();
        const auto seed = qsvsim::Company::loadSeed(demoSeedPath());
        ASSERT_TRUE(seed.has_value());
        simulator = std::make_unique<qsvsim::Simulator>(*seed);
        qsvsim::Simulator::Options options;
        options.port = 0;
        options.certificate = support::FakeQsvServer::certificateDir() + QStringLiteral("/server.crt");
        options.key = support::FakeQsvServer::certificateDir() + QStringLiteral("/server.key");
        QString error;
        ASSERT_TRUE(simulator->start(options, &error)) << error.toStdString();
        Preferences& prefs = Preferences::GetCurrentPreferences(QStringLiteral("test"));
        prefs.Host = QStringLiteral("127.0.0.1");
        // Both hosts share one port and differ only in their loopback address, which is how the
        // client reaches the primary or the remote one.
        prefs.RemoteHost = QStringLiteral("127.0.0.2");
        // The port was requested as 0, so the real number is known only after start().
        prefs.WcfPort = QString::number(simulator->port());
        UserCredentials::Current().QsvUsername = QStringLiteral("demo");
        UserCredentials::Current().QsvPassword = QStringLiteral("demo");
    }

    void TearDown() override {
        WCF::resetInstance();
        simulator.reset();
        platform::net::HttpService::setTrustedCaCertificates({});
        platform::net::HttpService::clearLoginCredentials();
        shell.reset();
        forgetMemory();
    }

    static QString demoSeedPath() { return support::sourceDir() + QStringLiteral("/tools/qsv-sim/data/company.json"); }
    static WCF& wcf() { return WCF::Instance(); }
    QString userId() const { return simulator->company().session().userId; }

    void openSession() {
        wcf().initialise();
        wcf().CreateSession();
        // The arrival of the session ID is the sign that the session is open; CreateSession()
        // alone does not wait for it.
        ASSERT_TRUE(support::FakeQsvServer::waitUntil([] { return !wcf().SessionID().isEmpty(); }, 8000));
    }

    // Waits for the token's one outcome.
    static Outcome await(const WCF::Token& token) {
        // Shared with both responders, so an answer that comes after the 15-second wait still
        // writes to living memory, not to a function that has returned.
        auto outcome = std::make_shared<Outcome>();
        // A null token gives the default outcome at once: not done, status 0.
        if (!token) return *outcome;
        token->addResponder({[outcome](const platform::net::ResultEvent& e) {
                                 *outcome = {true, true, e.statusCode, e.result};
                             },
                             [outcome](const platform::net::FaultEvent& e) {
                                 *outcome = {true, false, e.statusCode(), e.fault.content};
                             }});
        support::FakeQsvServer::waitUntil([&] { return outcome->done; }, 15000);
        return *outcome;
    }
    static QString ok(const WCF::Token& token) {
        // A failed expectation does not stop the test, so the text returned may then be the
        // fault's content or empty.
        const Outcome o = await(token);
        EXPECT_TRUE(o.done && o.ok) << "status " << o.status << ": " << o.text.toStdString();
        return o.text;
    }

    std::unique_ptr<qsvsim::Simulator> simulator;
    std::unique_ptr<support::RecordingShell> shell;

private:
    // Runs before and after each test, so nothing remembered in memory passes in either direction.
    static void forgetMemory() {
        Preferences::resetForRestart();
        UserCredentials::forget();
        platform::EncryptedLocalStore::dropCaches();
        StoredTypes::registerAll();
    }
};
