#pragma once

#include "CallScreensFixture.h"

#include "mediaGateway/ConnectionManager.h"
#include "support/FakeGateway.h"

#include <QDeadlineTimer>
#include <functional>

// The application with the real softphone facade, call handler and media-gateway connection,
// against the simulator's gateway over loopback RTMP. The virtual clock stays: the network runs
// on real time while a test waits for the gateway, and the client's own timers (the call clock,
// the press guards, keep-alives) move only when the test moves the clock.
class CallScreensGatewayFixture : public CallScreensFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.started);
        sim.answerDelayMs = 20;
        sim.ringOutMs = 60000;
        prefs().SipHostOverride = QStringLiteral("127.0.0.1");
        prefs().SipPort = sim.sipPort();
        CallScreensFixture::SetUp();
    }
    void TearDown() override {
        CallScreensFixture::TearDown();
        connection.reset();
    }

    IConnectionManager& connectionManager() override {
        if (!connection) connection = std::make_unique<ConnectionManager>();
        return *connection;
    }
    void registerSoftphone() override {
        ASSERT_TRUE(waitUntil([&] { return handler->isConnected() && handler->isReady(); }));
        ASSERT_TRUE(waitUntil([&] { return sim.commandNames().contains(QStringLiteral("SetFailOverDevice")); }));
    }

    // Lets the network and what is deferred run until `done` holds (false after `ms` of real time).
    static bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
        QDeadlineTimer deadline(ms);
        for (;;) {
            settle();
            if (done()) return true;
            if (deadline.hasExpired()) return false;
            QTest::qWait(2);
        }
    }
    int stateOf(const QString& id) const {
        const SipCallPtr c = handler->findCall(id);
        return c ? c->State() : -1;
    }
    // The commands the gateway received since the softphone registered, with their arguments.
    QStringList received() const {
        QStringList out;
        for (const auto& c : sim.commands()) {
            if (c.name == u"SetFailOverDevice") continue;
            QStringList args;
            for (const QVariant& a : c.args) args << a.toString();
            out << (args.isEmpty() ? c.name : c.name + QLatin1Char(' ') + args.join(QLatin1Char(' ')));
        }
        return out;
    }

    support::FakeGateway sim;
    std::unique_ptr<ConnectionManager> connection;
};
