#pragma once

#include "CallScreensFixture.h"

#include "support/SoftphoneOnGateway.h"

// The application over the real softphone facade, call handler and media-gateway connection,
// against the simulator's gateway over loopback RTMP with a session on the loopback server. Real
// time throughout: the network cannot run on the virtual clock, so the client's own timers (the
// call clock, the press guards) are waited for, each for as long as it takes.
class CallScreensGatewayFixture : public CallScreensFixture {
protected:
    void SetUp() override {
        rig = std::make_unique<support::SoftphoneOnGateway>(support::SoftphoneOnGateway::Options{false, false, false});
        rig->gateway.answerDelayMs = 20;
        rig->gateway.ringOutMs = 60000;
        QString why;
        ASSERT_TRUE(rig->start(&why)) << why.toStdString();
        handler = &rig->handler();
        audio = rig->recordingAudio();
        platform::ViewNavigator::setTransitionsEnabled(false);
        ShellFixture::SetUp();
    }
    void TearDown() override {
        ShellFixture::TearDown();
        platform::ViewNavigator::setTransitionsEnabled(true);
        handler = nullptr;
        audio = nullptr;
        rig.reset();
    }

    static bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
        return support::SoftphoneOnGateway::waitUntil(done, ms);
    }
    // A press held past the press-and-hold time, on real time.
    static void holdFor(QWidget* w, int ms) {
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        support::SoftphoneOnGateway::pump(ms);
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        settle();
    }
    int stateOf(const QString& id) const { return rig->stateOf(id); }
    // The commands the gateway received since the softphone registered, with their arguments.
    QStringList received() const {
        QStringList out;
        for (const auto& c : rig->gateway.commands()) {
            if (c.name == u"SetFailOverDevice") continue;
            QStringList args;
            for (const QVariant& a : c.args) args << a.toString();
            out << (args.isEmpty() ? c.name : c.name + QLatin1Char(' ') + args.join(QLatin1Char(' ')));
        }
        return out;
    }

    std::unique_ptr<support::SoftphoneOnGateway> rig;
};
