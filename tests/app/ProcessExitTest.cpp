#include "Preferences.h"
#include "StoredTypes.h"
#include "UserCredentials.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Storage.h"
#include "platform/storage/EncryptedLocalStore.h"
#include "support/FakeQsvServer.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>

// The client as a child process on the offscreen platform, with a private storage of its own;
// the test looks at what it leaves behind (its log file, its stored preferences and credentials).
class ProcessExitTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Clock::useReal();
        // The stored records are read back by their type tags, as the client reads them.
        StoredTypes::registerAll();
        ASSERT_TRUE(_data.isValid());
        _private = _data.path() + QStringLiteral("/Brask/dorvia-mobile");
        QDir().mkpath(_private);
        _savedPrivate = platform::Storage::privateDir();
    }
    void TearDown() override {
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished(5000);
        }
        platform::Storage::setPrivateDir(_savedPrivate);
        platform::EncryptedLocalStore::dropCaches();
        Preferences::resetForRestart();
        UserCredentials::forget();
    }

    static QString executable() {
        return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src/dorvia-mobile")).absolutePath();
    }

    void startClient(const QStringList& arguments = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), _data.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), _data.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), _data.path());
        // No keyring of the developer's: the store seals with its key file.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        _process.setProcessEnvironment(env);
        _process.setProcessChannelMode(QProcess::MergedChannels);
        _process.start(executable(), arguments);
        ASSERT_TRUE(_process.waitForStarted(10000)) << executable().toStdString();
    }
    QString log() const {
        QString text;
        for (const char* name : {"/eventLog1.log", "/eventLog2.log"}) {
            QFile f(_private + QString::fromLatin1(name));
            if (f.open(QIODevice::ReadOnly)) text += QString::fromUtf8(f.readAll());
        }
        return text;
    }
    bool waitForLog(const QString& text, int ms = 20000) {
        return support::FakeQsvServer::waitUntil([&] { return log().contains(text); }, ms);
    }
    void signal(int sig) { ::kill(static_cast<pid_t>(_process.processId()), sig); }
    int waitForExit() {
        EXPECT_TRUE(_process.waitForFinished(15000)) << _process.readAll().toStdString();
        return _process.exitStatus() == QProcess::NormalExit ? _process.exitCode() : -1;
    }
    // Reads the child's stored records in this process, as its next start would.
    void readStore() {
        platform::Storage::setPrivateDir(_private);
        platform::EncryptedLocalStore::setKeychain(nullptr);
        platform::EncryptedLocalStore::dropCaches();
        Preferences::resetForRestart();
        UserCredentials::forget();
    }

    QTemporaryDir _data;
    QString _private;
    QString _savedPrivate;
    QProcess _process;
};

TEST_F(ProcessExitTest, TerminationSignalsRunTheExitHandlingAndGive128PlusTheSignal) {
    for (const int sig : {SIGTERM, SIGINT}) {
        QFile::remove(_private + QStringLiteral("/eventLog1.log"));
        QFile::remove(_private + QStringLiteral("/eventLog2.log"));
        startClient();
        ASSERT_TRUE(waitForLog(QStringLiteral("WarningsView.loadPage"))) << log().toStdString();
        signal(sig);
        EXPECT_EQ(waitForExit(), 128 + sig);
        const QString text = log();
        EXPECT_TRUE(text.contains(QStringLiteral("Main.onExit:  ----------------------------- APPLICATION EXITING")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("main: exiting with %1").arg(128 + sig)));
        // The program runs as the version its build declares.
        EXPECT_TRUE(text.contains(QStringLiteral("Main.onPreInitialize: version ") + support::projectVersion())) << text.toStdString();
        // A normal start writes no error at all.
        EXPECT_FALSE(text.contains(QStringLiteral("[ERROR]"))) << text.toStdString();
        // The exit saved the preferences.
        readStore();
        EXPECT_FALSE(platform::EncryptedLocalStore::getItem(QStringLiteral("Preferences")).isEmpty());
        platform::Storage::setPrivateDir(_savedPrivate);
    }
}

TEST_F(ProcessExitTest, KillingTheStartAtAnyMomentLeavesPreferencesAndCredentialsReadable) {
    // What an earlier run stored: the agreement accepted, a host that refuses connections.
    readStore();
    {
        Preferences& p = Preferences::GetCurrentPreferences(QStringLiteral("test"));
        p.HasAcceptedLicenceAgreement = true;
        p.Host = QStringLiteral("127.0.0.1");
        p.WcfPort = QStringLiteral("9");
        Preferences::SaveToPersistence(QStringLiteral("test"));
        UserCredentials& c = UserCredentials::Current();
        c.QsvUsername = QStringLiteral("alex.example");
        c.QsvPassword = QStringLiteral("s3cret!");
        ASSERT_TRUE(c.SaveToPersistence());
        support::rememberSignedIn();
    }
    readStore();
    ASSERT_TRUE(Preferences::GetCurrentPreferences(QStringLiteral("test")).HasAcceptedLicenceAgreement) << "stored";
    platform::Storage::setPrivateDir(_savedPrivate);
    for (const int afterMs : {0, 30, 120, 400, 900, 1800}) {
        startClient();
        if (afterMs > 0) support::FakeQsvServer::waitUntil([] { return false; }, afterMs);
        signal(SIGKILL);
        _process.waitForFinished(10000);
        readStore();
        const Preferences& p = Preferences::GetCurrentPreferences(QStringLiteral("test"));
        EXPECT_TRUE(p.HasAcceptedLicenceAgreement) << afterMs;
        EXPECT_EQ(p.Host, QStringLiteral("127.0.0.1")) << afterMs;
        EXPECT_EQ(UserCredentials::Current().QsvUsername, QStringLiteral("alex.example")) << afterMs;
        EXPECT_EQ(UserCredentials::Current().QsvPassword, QStringLiteral("s3cret!")) << afterMs;
        platform::Storage::setPrivateDir(_savedPrivate);
    }
    // And a start after all that still reaches its homepage, no session, and exits cleanly.
    startClient();
    ASSERT_TRUE(waitForLog(QStringLiteral("APPLICATION STARTING")));
    support::FakeQsvServer::waitUntil([] { return false; }, 1500);
    signal(SIGTERM);
    EXPECT_EQ(waitForExit(), 128 + SIGTERM);
    EXPECT_FALSE(log().contains(QStringLiteral("s3cret!")));
}

TEST_F(ProcessExitTest, TheFirstFrameIsTheLaunchImageShownBeforeTheClientsLibrariesAreLoaded) {
    // Kept with the other pictures of the start-up, for a person to look at.
    const QString frame = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../screens/launch_first_frame.png")).absolutePath();
    QFile::remove(frame);
    const QString libraries = _data.path() + QStringLiteral("/first-frame-libraries.txt");
    startClient({QStringLiteral("--first-frame"), frame, QStringLiteral("--first-frame-libraries=") + libraries,
                 QStringLiteral("--quit-after"), QStringLiteral("0")});
    // And then the client itself starts, through its first run, and exits as asked.
    EXPECT_EQ(waitForExit(), 0) << _process.readAll().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("APPLICATION STARTING"))) << log().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("WarningsView.loadPage"))) << log().toStdString();

    // The frame is the launch picture the build drew, pixel for pixel, and that picture is the
    // artwork (the logo's blue on the application's dark blue), not an empty window.
    const QImage shown(frame);
    const QImage expected(QCoreApplication::applicationDirPath() +
                          QStringLiteral("/../src/launch/Default_375w_667h_2x.png"));
    ASSERT_FALSE(shown.isNull());
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(shown.size(), QSize(375, 667));
    EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32));
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) < 24 && std::abs(qGreen(a) - qGreen(b)) < 24 && std::abs(qBlue(a) - qBlue(b)) < 24;
    };
    EXPECT_TRUE(near(shown.pixel(140, 273), qRgb(0x00, 0xA1, 0xE0))) << std::hex << shown.pixel(140, 273);
    EXPECT_TRUE(near(shown.pixel(3, 660), qRgb(0x0E, 0x21, 0x40))) << std::hex << shown.pixel(3, 660);

    // What the process had loaded when that frame was out: the widget toolkit, and none of what
    // only the client needs (QtDBus is not among them: QtGui itself links it here).
    QFile list(libraries);
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QString loaded = QString::fromLocal8Bit(list.readAll());
    EXPECT_TRUE(loaded.contains(QStringLiteral("libQt6Widgets.so"))) << loaded.toStdString();
    for (const char* heavy : {"libdorvia-client.so", "libQt6Multimedia", "libQt6Network",
                              "libqt6keychain", "libsodium", "libpulse", "libspeex", "libzip", "libQt6Svg"})
        EXPECT_FALSE(loaded.contains(QLatin1String(heavy))) << heavy << " in\n" << loaded.toStdString();
}
