#pragma once

#include "ShellFixture.h"

#include "LocalNotifications.h"
#include "Preferences.h"
#include "SIPCallHandler.h"
#include "Softphone.h"
#include "User.h"
#include "WCF.h"
#include "audioManager/AudioManager.h"
#include "components/ExtendedButton.h"
#include "dto/ContactNumber.h"
#include "enums/DestinationTypes.h"
#include "enums/DiallingModes.h"
#include "enums/UserDeviceTypes.h"
#include "mediaGateway/CallState.h"
#include "platform/ane/ExtensionRegistry.h"
#include "platform/ane/FakeNativeSide.h"
#include "platform/ui/Button.h"
#include "platform/ui/ResourceManager.h"
#include "support/RecordingAudio.h"
#include "support/RecordingConnectionManager.h"
#include "views/DialpadView.h"
#include "views/SoftphoneCallView.h"
#include "support/DeskPhoneUser.h"

#include <QMouseEvent>

// The application with the real softphone facade and call handler, the gateway recorded: the
// handler's commands are read back from the recording connection, and the gateway's reports are
// played into the handler's callbacks. A signed-in user with a desk phone (2040) and the softphone
// extension 4455, calls placed through the softphone, a server session, the virtual clock.
class CallScreensFixture : public ShellFixture {
protected:
    void SetUp() override {
        native = support::FakeNativeSide::install(AudioManager::ExtensionId);
        native->replies.insert(QStringLiteral("getPhoneState"), QStringLiteral("CALL_STATE_IDLE"));
        WCF::resetInstance();
        WCF::Instance().initialise(QStringLiteral("pbx.example"));
        WCF::Instance().setSessionID(QStringLiteral("sess-screens"));
        Preferences& p = prefs();
        p.IsSoftphoneEnabled = true;
        p.SoftphoneEndpoint = QStringLiteral("4455");
        p.DiallingMode = DiallingModes::SoftPhone;
        user = support::installDeskPhoneUser(true);
        Softphone::Parts parts = Softphone::makeParts();
        parts.audio = [this](Softphone&) {
            auto a = std::make_unique<support::RecordingAudio>();
            audio = a.get();
            return a;
        };
        parts.callHandler = [this](Softphone& facade, IAudio& a) {
            auto h = std::make_unique<SIPCallHandler>(facade, a, gateway);
            handler = h.get();
            return h;
        };
        // No notification object: this desktop has no notification service to post to.
        parts.notifications = [](Softphone&) { return std::unique_ptr<LocalNotifications>(); };
        Softphone::setParts(parts);
        // Screens change at once, so what a test reads and pictures is the screen it went to.
        platform::ViewNavigator::setTransitionsEnabled(false);
        ShellFixture::SetUp();
        Softphone::Instance().initialise(true);
        gateway.succeed();
        handler->OnSetReadyStatus(true, QStringLiteral("4455"));
        settle();
        gateway.commands.clear();
    }

    void TearDown() override {
        ShellFixture::TearDown();
        platform::ViewNavigator::setTransitionsEnabled(true);
        Softphone::resetInstance();
        User::setCurrentUser(nullptr);
        WCF::resetInstance();
        platform::ane::ExtensionRegistry::unregisterNativeSide(AudioManager::ExtensionId);
        settle();
    }

    static Preferences& prefs() { return Preferences::GetCurrentPreferences(QStringLiteral("test")); }
    static QString text(const char* key) {
        return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
    }

    // The gateway offers a call that rings here.
    void incoming(const QString& id, const QString& from) {
        handler->OnCallRequest(id, from);
        handler->OnCallStateChanged(id, CallState::RINGING, QString());
        settle();
    }
    void report(const QString& id, int state) {
        handler->OnCallStateChanged(id, state, QString());
        settle();
    }
    // The methods the handler sent the gateway, with their first argument when there is one.
    QStringList sent() const {
        QStringList out;
        for (const auto& c : gateway.commands)
            out << c.method + (c.args.isEmpty() ? QString() : QLatin1Char(' ') + c.args.first().toString());
        return out;
    }

    // A tap as the finger makes it: press and release in the middle of the widget.
    static void tap(QWidget* w) {
        ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        settle();
    }

    // The dial pad as the shell opens it.
    DialpadView* open(const QVariant& data = {}, NotificationViewNavigator* returnTab = nullptr) {
        main->showDialerView(data, returnTab);
        settle();
        return qobject_cast<DialpadView*>(main->tabSoftphoneCall()->activeView());
    }
    // Taps the keys with these labels, one after the other.
    static void press(DialpadView* pad, const QString& keys) {
        for (const QChar k : keys)
            for (platform::Button* b : pad->keypad())
                if (b->label() == QString(k)) tap(b);
    }
    // Held past the press-and-hold time, then let go.
    static void hold(QWidget* w) {
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        advance(ExtendedButton::PRESS_AND_HOLD_DELAY + 10);
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        settle();
    }

    SoftphoneCallView* callScreen() const { return qobject_cast<SoftphoneCallView*>(main->tabSoftphoneCall()->activeView()); }

    std::shared_ptr<support::FakeNativeSide::Record> native;
    support::RecordingConnectionManager gateway;
    support::RecordingAudio* audio = nullptr;
    SIPCallHandler* handler = nullptr;
    User* user = nullptr;
};
