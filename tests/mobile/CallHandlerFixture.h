/*
 * Sets up a call handler between recording doubles, so that a test can feed it gateway and call
 * events and then read back what it did. SetUp puts the session, the preferences and the current
 * user in place, then constructs the handler and points the softphone back at it. Call state
 * changes announced by the softphone collect as text in events, while softphoneStateEvent only
 * raises a counter. A test that needs a connected handler calls start() first, and TearDown undoes
 * the process-wide state.
 */
#pragma once

#include "Preferences.h"
#include "SIPCallHandler.h"
#include "User.h"
#include "WCF.h"
#include "dto/ContactNumber.h"
#include "enums/DestinationTypes.h"
#include "enums/UserDeviceTypes.h"
#include "events/ErrorEvent.h"
#include "events/SipCallEvent.h"
#include "mediaGateway/CallState.h"
#include "platform/runtime/Clock.h"
#include "platform/ui/ResourceManager.h"
#include "support/RecordingAudio.h"
#include "support/RecordingConnectionManager.h"
#include "support/RecordingDisplayHandler.h"
#include "support/RecordingShell.h"
#include "support/RecordingSoftphone.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

// The call handler among recording neighbours, on the virtual clock, with the gateway channel:
// a signed-in user with a desk phone (2040), the softphone extension 4455, a server session.
class CallHandlerFixture : public ::testing::Test {
protected:
    static inline const QString kSession = QStringLiteral("sess-7f3a9c");

    void SetUp() override {
        // WCF is one instance for the whole process, so whatever an earlier test left in it is
        // dropped before the host and session are set.
        WCF::resetInstance();
        WCF::Instance().initialise(QStringLiteral("pbx.example"));  // the current host; no REST client
        WCF::Instance().setSessionID(kSession);
        // prefs() returns a reference to the cached record, so these assignments take effect
        // without a save.
        Preferences& p = prefs();
        p.IsSoftphoneEnabled = true;
        p.SoftphoneEndpoint = QStringLiteral("4455");
        user = new User;
        user->setID(QStringLiteral("u-1"));
        user->setNumbers({ownNumber("2040", DestinationTypes::Desk, UserDeviceTypes::PrimaryExtension)});
        User::setCurrentUser(user);
        handler = std::make_unique<SIPCallHandler>(softphone, audio, gateway);
        softphone.handler = handler.get();
        softphone.audio = &audio;
        softphone.display = &display;
        softphone.addEventListener(QString::fromLatin1(SipCallEvent::CALL_STATE_CHANGED), [this](platform::Event& e) {
            auto& call = static_cast<SipCallEvent&>(e);
            // The state is written as its number: call 7 in a state numbered 3 is recorded as
            // "7:3", the same form that calls() gives.
            events << call.CallID + QLatin1Char(':') + QString::number(call.State);
        });
        softphone.addEventListener(QStringLiteral("softphoneStateEvent"), [this](platform::Event&) { ++stateEvents; });
    }

    void TearDown() override {
        // The handler goes first, while the softphone, audio and gateway it was built on still
        // exist as members.
        handler.reset();
        User::setCurrentUser(nullptr);
        WCF::resetInstance();
        // Objects waiting on deleteLater() need an event loop to go away, so their deferred
        // deletes are delivered here by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static Preferences& prefs() { return Preferences::GetCurrentPreferences(QStringLiteral("test")); }
    static QString text(const char* key, const QStringList& params = {}) {
        return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key),
                                                               params);
    }
    static ContactNumber* ownNumber(const QString& n, int destinationType, int userDeviceType = 0) {
        auto* c = new ContactNumber;
        c->setNumber(n);
        c->setDestinationType(destinationType);
        c->setUserDeviceType(userDeviceType);
        return c;
    }
    static void advance(qint64 ms) { platform::Clock::advance(ms); }

    // Started and connected; the records start empty afterwards.
    void start() {
        handler->initialise(&prefs());
        gateway.succeed();
        // Clearing comes last, so that what was recorded while connecting does not count in the
        // test. The stateEvents counter runs on, so a test that checks it compares with a value
        // read beforehand.
        clearRecords();
    }
    void clearRecords() {
        gateway.commands.clear();
        gateway.dropped.clear();
        softphone.statusTexts.clear();
        audio.log.clear();
        events.clear();
        shell.alerts.clear();
    }
    // An incoming call that rings, answered and up.
    void incomingInCall(const QString& id, const QString& from = QStringLiteral("01632960123")) {
        handler->OnCallRequest(id, from);
        handler->OnCallStateChanged(id, CallState::IN_CALL, QString());
    }
    // The ids and states of the calls, in list order.
    QStringList calls() const {
        QStringList out;
        for (const SipCallPtr& c : handler->CallList()) out << c->CallID() + QLatin1Char(':') + QString::number(c->State());
        return out;
    }
    using Command = support::RecordingConnectionManager::Command;

    support::RecordingShell shell;
    support::RecordingSoftphone softphone;
    support::RecordingAudio audio;
    support::RecordingDisplayHandler display;
    support::RecordingConnectionManager gateway;
    // Declared after the doubles, so it is destroyed before them even without the reset in
    // TearDown.
    std::unique_ptr<SIPCallHandler> handler;
    User* user = nullptr;
    QStringList events;
    int stateEvents = 0;
};
