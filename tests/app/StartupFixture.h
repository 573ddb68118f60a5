#pragma once

#include "Main.h"
#include "Preferences.h"
#include "ISIPCallHandler.h"
#include "Softphone.h"
#include "mediaGateway/ConnectionManager.h"
#include "StoredTypes.h"
#include "User.h"
#include "UserCredentials.h"
#include "WCF.h"
#include "httpProxy/HttpProxy.h"
#include "logging/FileTarget.h"
#include "logging/LogHelper.h"
#include "platform/net/HttpService.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/NativeApplication.h"
#include "platform/runtime/Storage.h"
#include "platform/storage/EncryptedLocalStore.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/TabbedViewNavigator.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewNavigator.h"
#include "utility/Utility.h"
#include "views/NotificationViewNavigator.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

// The application started as the runtime starts it (the four creation events, the launch
// invocation, the activation) on the offscreen platform, with the neighbours that other parts of
// the client provide recorded, and the runtime's exit recorded instead of ending the test.
class StartupFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Before anything is stored or read, as the application does first.
        StoredTypes::registerAll();
        WCF::resetInstance();
        LogHelper::resetForTesting();
        platform::NativeApplication::nativeApplication().resetForTesting();
        platform::NativeApplication::nativeApplication().setExitFunction([this](int code) { exitCodes.append(code); });
        platform::ResourceManager::Instance().setLocaleChain({QStringLiteral("en_GB")});
        Main::setLanguageOverride(QStringLiteral("en-GB"));
    }
    void TearDown() override {
        if (Softphone::IsInitialised() && Softphone::Instance().SIPHandler()) Softphone::Instance().SIPHandler()->reset();
        main.reset();
        // Start-up makes the one softphone facade; the next test starts as a new process would,
        // with the gateway link the facade's handler used closed.
        Softphone::resetInstance();
        try {
            ConnectionManager::Instance().disconnect();
        } catch (const std::logic_error&) {
            // never connected
        }
        User::clearUser();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WCF::resetInstance();
        Main::setLanguageOverride(QString());
        platform::NativeApplication::nativeApplication().resetForTesting();
        platform::ResourceManager::Instance().setLocaleChain({QStringLiteral("en_GB")});
        LogHelper::resetForTesting();
    }

    // Stored preferences as an earlier run left them, read afresh as a new run would; with a host,
    // that run had a session unless signedIn says otherwise.
    static void storePreferences(bool accepted, const QString& host = QString(), const QString& port = QStringLiteral("8185"),
                                 bool signedIn = true) {
        Preferences& p = Preferences::GetCurrentPreferences(QStringLiteral("test"));
        p.HasAcceptedLicenceAgreement = accepted;
        p.Host = host;
        p.WcfPort = port;
        Preferences::SaveToPersistence(QStringLiteral("test"));
        Preferences::resetForRestart();
        if (!host.isEmpty() && signedIn) support::rememberSignedIn();
    }
    // What an earlier run that signed in as user left stored: the preferences as set so far, the
    // mark of a session had and the credentials, all read afresh as a new run would.
    static void storeSignedIn(const QString& user, const QString& password) {
        Preferences::SaveToPersistence(QStringLiteral("test"));
        support::rememberSignedIn();
        UserCredentials::Current().QsvUsername = user;
        UserCredentials::Current().QsvPassword = password;
        ASSERT_TRUE(UserCredentials::Current().SaveToPersistence());
        Preferences::resetForRestart();
    }
    // The end of a test whose client spoke to a server: the device-utility context closed while
    // its native side's registry still exists, the HTTPS proxy's transport gone while the
    // application lives, and no trusted authority or login left for the next test.
    void tearDownConnected() {
        Utility().dispose();
        StartupFixture::TearDown();
        HttpProxy::resetInstance();
        platform::net::HttpService::setTrustedCaCertificates({});
        platform::net::HttpService::clearLoginCredentials();
    }
    static Preferences storedPreferences() {
        Preferences::resetForRestart();
        platform::EncryptedLocalStore::dropCaches();
        return Preferences::GetCurrentPreferences(QStringLiteral("test"));
    }

    void startMain() {
        main = std::make_unique<Main>();
        main->neighbours().promptCallVoicemail = [] {};
        main->neighbours().updateUserNotifications = [] {};
        configure(*main);
        main->start({QStringLiteral("dorvia-mobile")});
        QApplication::setActiveWindow(main->window());
        settle();
    }
    // Whether the only listeners for the server session are the softphone facade's: true when
    // the facade listens and nothing else does. Takes the facade's listeners away to tell.
    static bool onlyTheSoftphoneListensForTheSession() {
        WCF& wcf = WCF::Instance();
        const QString type = QString::fromLatin1(WCF::SESSION_CREATED);
        if (!Softphone::IsInitialised() || !wcf.hasEventListener(type)) return false;
        wcf.removeEventListeners(type, &Softphone::Instance());
        return !wcf.hasEventListener(type);
    }
    // Sets the neighbours of a test before the start-up runs.
    virtual void configure(Main&) {}

    static void settle() {
        platform::Clock::settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::Clock::settle();
    }
    static void advance(qint64 ms) {
        platform::Clock::advance(ms);
        settle();
    }

    platform::View* active() const { return main->tabbedNavigator()->activeView(); }
    template <class T>
    T* activeAs() const {
        return qobject_cast<T*>(active());
    }
    int selected() const { return main->tabbedNavigator()->selectedIndex(); }

    // The log file's messages (level and text, without the time), as written so far.
    static QStringList logLines() {
        QFile file(platform::Storage::resolve(FileTarget::CurrentLogPath()));
        if (!file.open(QIODevice::ReadOnly)) return {};
        static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3} "));
        QStringList out;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            out << QString(line).remove(stamp);
        return out;
    }
    // The window as it is now, in build/screens for a person to look at.
    void saveScreen(const QString& name) {
        settle();
        const QString dir = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../screens")).absolutePath();
        QDir().mkpath(dir);
        const QImage shot = main->window()->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        ASSERT_TRUE(shot.save(dir + QLatin1Char('/') + name));
    }
    static QStringList errorLines() { return logLines().filter(QStringLiteral("[ERROR]")); }
    static int countLines(const QString& text) { return static_cast<int>(logLines().filter(text).size()); }

    std::unique_ptr<Main> main;
    QList<int> exitCodes;
};
