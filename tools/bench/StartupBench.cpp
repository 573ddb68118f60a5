// The client's start beside a bare Qt widget program in the same run.
// - Start to first frame, as processes: from launching the program to its first frame saved (the
//   client with --quit-after 0 --screenshot on a first run, the bare program with the same).
// - The same inside this process, from making the application object to its first paint.
// - Start to the homepage showing the signed-in user against the loopback HTTPS test server, inside
//   this process (the client cannot be told to trust the tests' CA from outside, by design); the bare
//   side is a window plus the same four requests made with a bare QNetworkAccessManager.
#include "Main.h"
#include "Preferences.h"
#include "StoredTypes.h"
#include "User.h"
#include "UserCredentials.h"
#include "WCF.h"
#include "platform/net/HttpService.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/NativeApplication.h"
#include "platform/storage/EncryptedLocalStore.h"
#include "platform/ui/Label.h"
#include "platform/ui/TabbedViewNavigator.h"
#include "support/FakeQsvServer.h"
#include "utility/Utility.h"
#include "views/HomepageView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <stdexcept>

namespace {

struct StartupWorld {
    support::FakeQsvServer server{QStringLiteral("127.0.0.1")};

    StartupWorld() {
        platform::Clock::useReal();
        platform::EncryptedLocalStore::setKeychain(nullptr);
        StoredTypes::registerAll();
        platform::net::HttpService::setTrustedCaCertificates(support::FakeQsvServer::testAuthority());
        if (server.start() == 0) throw std::runtime_error("StartupBench: the test server did not start");
        Preferences& p = Preferences::GetCurrentPreferences(QStringLiteral("StartupBench"));
        p.HasAcceptedLicenceAgreement = true;
        p.Host = QStringLiteral("127.0.0.1");
        p.RemoteHost = QString();
        p.WcfPort = QString::number(server.port());
        Preferences::SaveToPersistence(QStringLiteral("StartupBench"));
        UserCredentials::Current().QsvUsername = QStringLiteral("bench");
        UserCredentials::Current().QsvPassword = QStringLiteral("bench-password");
        UserCredentials::Current().SaveToPersistence();
        platform::NativeApplication::nativeApplication().setExitFunction([](int) {});
    }
};

StartupWorld& world() {
    static StartupWorld w;
    return w;
}

// True once the widget has been painted.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* w) { w->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted = true;
        return false;
    }
};

void waitFor(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 20000) throw std::runtime_error("StartupBench: timed out");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

QString homepageName(Main& main) {
    auto* home = qobject_cast<HomepageView*>(main.tabbedNavigator()->activeView());
    if (!home) return {};
    for (auto* l : home->findChildren<platform::Label*>())
        if (l->styleName() == QStringLiteral("placeholderText")) return l->text();
    return {};
}

void forgetRun() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Utility().dispose();
    WCF::resetInstance();
    User::clearUser();
    Preferences::resetForRestart();
    platform::NativeApplication::nativeApplication().resetForTesting();
    platform::NativeApplication::nativeApplication().setExitFunction([](int) {});
}

enum class Until { FirstFrame, Homepage };

void runClient(benchmark::State& state, Until until) {
    world();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        {
            Main main;
            PaintWatch watch(main.window());
            main.start({QStringLiteral("dorvia-mobile")});
            if (until == Until::FirstFrame)
                waitFor([&] { return watch.painted; });
            else
                waitFor([&] { return homepageName(main) == QStringLiteral("Alex Example"); });
            state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
        }
        forgetRun();
    }
}

void runBare(benchmark::State& state, Until until) {
    StartupWorld& w = world();
    QNetworkAccessManager nam;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(support::FakeQsvServer::testAuthority());
    const QString base = QStringLiteral("https://127.0.0.1:%1/").arg(w.server.port());
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        {
            QWidget window;
            window.resize(375, 667);
            PaintWatch watch(&window);
            window.show();
            if (until == Until::Homepage) {
                // What the client asks for before its homepage shows the user.
                int answered = 0;
                auto send = [&](const QString& path, const QByteArray& verb, const QByteArray& body) {
                    QNetworkRequest r(QUrl(base + path));
                    r.setSslConfiguration(tls);
                    r.setRawHeader("Authorization", "Basic " + QByteArray("bench:bench-password").toBase64());
                    r.setRawHeader("Content-Type", "application/json");
                    QNetworkReply* reply = nam.sendCustomRequest(r, verb, body);
                    QObject::connect(reply, &QNetworkReply::finished, reply, [&answered, reply] {
                        ++answered;
                        reply->readAll();
                        reply->deleteLater();
                    });
                };
                send(QStringLiteral("clientsession"), "POST", "{}");
                waitFor([&] { return answered == 1; });
                send(QStringLiteral("user/6f1c2a7e-1d2b-4c3d-9e8f-0a1b2c3d4e5f?expand=Directories,Presence,PresenceProfiles,PresenceProfiles.PresenceDetailState,Numbers"), "GET", {});
                send(QStringLiteral("user/6f1c2a7e-1d2b-4c3d-9e8f-0a1b2c3d4e5f/preferences"), "GET", {});
                send(QStringLiteral("dndmessages"), "GET", {});
                waitFor([&] { return answered == 4; });
            }
            waitFor([&] { return watch.painted; });
            state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Launches program with arguments (the last one the picture's path) in a fresh private storage and
// times it until the picture of its first frame exists.
void runProcess(benchmark::State& state, const QString& program, bool client) {
    for (auto _ : state) {
        QTemporaryDir data;
        // An uncompressed picture: the time is the frame's, not the encoder's.
        const QString shot = data.path() + QStringLiteral("/frame.bmp");
        QStringList arguments;
        if (client) arguments << QStringLiteral("--quit-after") << QStringLiteral("0") << QStringLiteral("--screenshot");
        arguments << shot;
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        process.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        process.start(program, arguments);
        while (!QFile::exists(shot)) {
            if (t.elapsed() > 20000 || (process.state() == QProcess::NotRunning && !QFile::exists(shot)))
                throw std::runtime_error("StartupBench: no first frame from " + program.toStdString());
            QThread::usleep(200);
            process.waitForFinished(0);
        }
        state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
        process.waitForFinished(10000);
    }
}

void BM_ProcessBareWindowToFirstFrame(benchmark::State& s) { runProcess(s, QStringLiteral(DORVIA_BARE_WINDOW), false); }
void BM_ProcessStartToFirstFrame(benchmark::State& s) { runProcess(s, QStringLiteral(DORVIA_CLIENT), true); }

void BM_StartToFirstFrame(benchmark::State& s) { runClient(s, Until::FirstFrame); }
void BM_BareWindowToFirstFrame(benchmark::State& s) { runBare(s, Until::FirstFrame); }
void BM_StartToHomepageWithUser(benchmark::State& s) { runClient(s, Until::Homepage); }
void BM_BareWindowPlusRequests(benchmark::State& s) { runBare(s, Until::Homepage); }

} // namespace

BENCHMARK(BM_ProcessBareWindowToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ProcessStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BareWindowToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BareWindowPlusRequests)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StartToHomepageWithUser)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
