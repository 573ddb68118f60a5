// The client's start beside a bare Qt widget program in the same run.
// - Start to first frame, as processes: from launching the program to its first frame saved (the
//   client's launch image with --first-frame, the bare program's window with the same grab). For
//   reference the same rounds time the client's own first screen on a first run (the agreement,
//   --quit-after 0 --screenshot), which the launch image stands in front of.
// - The same inside this process, from making the application object to its first paint.
// - Start to the homepage showing the signed-in user against the loopback HTTPS test server, inside
//   this process (the client cannot be told to trust the tests' CA from outside, by design); the bare
//   side is a window plus the same four requests made with a bare QNetworkAccessManager of its own.
// Every figure is a median over alternating runs of both sides in the same process, after one
// unmeasured warm-up pair; the counters carry both medians and their ratio.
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
#include "support/TestEnvironment.h"
#include "utility/Utility.h"
#include "components/CollapsingLabel.h"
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
#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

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
        support::rememberSignedIn();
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
    return home->lblUserFullname()->text();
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

// Wall times of repeated runs; the figures reported are medians, so one run slowed by the other
// work on the machine does not move them.
struct Samples {
    std::vector<double> ms;
    void add(qint64 nanoseconds) { ms.push_back(static_cast<double>(nanoseconds) / 1e6); }
    double median() const {
        if (ms.empty()) return 0;
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
};

// Where a client start spends its time, from making the application object on (nanoseconds).
struct ClientMarks {
    qint64 constructed = 0;  // Main made: the seven tabs, the style sheet, the stage
    qint64 started = 0;      // start() returned: the four creation events, the window shown
    qint64 painted = 0;      // the window's first paint
    qint64 done = 0;         // the homepage shows the user
};

ClientMarks runClientOnce(Until until) {
    support::FakeQsvServer& server = world().server;
    server.clearRequests();
    ClientMarks marks;
    QElapsedTimer t;
    t.start();
    {
        Main main;
        marks.constructed = t.nsecsElapsed();
        PaintWatch watch(main.window());
        main.start({QStringLiteral("dorvia-mobile")});
        marks.started = t.nsecsElapsed();
        waitFor([&] {
            if (watch.painted && !marks.painted) marks.painted = t.nsecsElapsed();
            return until == Until::FirstFrame ? watch.painted : homepageName(main) == QStringLiteral("Alex Example");
        });
        marks.done = t.nsecsElapsed();
        // The homepage may show the user before the last reply is in; the requests are counted
        // once all have arrived.
        if (until == Until::Homepage) waitFor([&] { return server.requests().size() >= 4; });
    }
    forgetRun();
    if (until == Until::Homepage && server.requests().size() != 4)
        throw std::runtime_error("StartupBench: the client made " + std::to_string(server.requests().size()) +
                                 " requests to its homepage, not the four the bare side makes");
    return marks;
}

// A bare window, and for the homepage the four requests the client makes before its homepage
// shows the user, over a QNetworkAccessManager of its own (as the client's REST client has its
// own for each start: no connection is reused from an earlier run).
qint64 runBareOnce(Until until) {
    const QString base = QStringLiteral("https://127.0.0.1:%1/").arg(world().server.port());
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(support::FakeQsvServer::testAuthority());
    QElapsedTimer t;
    t.start();
    qint64 elapsed = 0;
    {
        QWidget window;
        window.resize(375, 667);
        PaintWatch watch(&window);
        window.show();
        QNetworkAccessManager nam;
        if (until == Until::Homepage) {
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
        elapsed = t.nsecsElapsed();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return elapsed;
}

// Each iteration runs the bare side and the client one after the other, in alternating order,
// so that both see the same machine; one unmeasured pair first warms caches and connections.
void runPaired(benchmark::State& state, Until until) {
    world();
    runBareOnce(until);
    runClientOnce(until);
    Samples bare, client, constructed, started, painted;
    bool bareFirst = true;
    for (auto _ : state) {
        ClientMarks m;
        if (bareFirst) {
            bare.add(runBareOnce(until));
            m = runClientOnce(until);
        } else {
            m = runClientOnce(until);
            bare.add(runBareOnce(until));
        }
        bareFirst = !bareFirst;
        client.add(m.done);
        constructed.add(m.constructed);
        started.add(m.started);
        painted.add(m.painted);
        state.SetIterationTime(static_cast<double>(m.done) / 1e9);
    }
    state.counters["bare_ms"] = bare.median();
    state.counters["client_ms"] = client.median();
    state.counters["ratio"] = bare.median() > 0 ? client.median() / bare.median() : 0;
    state.counters["main_made_ms"] = constructed.median();
    state.counters["started_ms"] = started.median();
    state.counters["painted_ms"] = painted.median();
}

enum class Shot { Bare, BareText, LaunchImage, ClientScreen };

// Launches the program in a fresh private storage and returns the wall time from launching it
// until the picture of the frame asked for exists.
qint64 runProcessOnce(const QString& program, Shot what) {
    QTemporaryDir data;
    // An uncompressed picture: the time is the frame's, not the encoder's.
    const QString shot = data.path() + QStringLiteral("/frame.bmp");
    QStringList arguments;
    switch (what) {
    case Shot::Bare: arguments << shot; break;
    case Shot::BareText: arguments << QStringLiteral("--text") << shot; break;
    case Shot::LaunchImage: arguments << QStringLiteral("--quit-after") << QStringLiteral("0") << QStringLiteral("--first-frame") << shot; break;
    case Shot::ClientScreen: arguments << QStringLiteral("--quit-after") << QStringLiteral("0") << QStringLiteral("--screenshot") << shot; break;
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    // Keeps a developer's own keychain out of the runs (this machine has no session bus anyway).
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
    const qint64 elapsed = t.nsecsElapsed();
    process.waitForFinished(10000);
    return elapsed;
}

// The client's first run beside the bare program, alternating, after one unmeasured round that
// brings every program's files into the page cache. The bare window with one line of text is
// measured in the same rounds for reference (bare_text_ms): it is the floor of any program that
// draws text here, since the first text loads the font database. The ratio is the launch image's;
// screen_ratio is the client's first screen (the agreement) against the same bare window.
void BM_ProcessFirstFrame(benchmark::State& state) {
    const QString bareProgram = QStringLiteral(DORVIA_BARE_WINDOW);
    const QString clientProgram = QStringLiteral(DORVIA_CLIENT);
    const std::vector<std::pair<QString, Shot>> round{{bareProgram, Shot::Bare},
                                                      {bareProgram, Shot::BareText},
                                                      {clientProgram, Shot::LaunchImage},
                                                      {clientProgram, Shot::ClientScreen}};
    for (const auto& [program, what] : round) runProcessOnce(program, what);
    std::vector<Samples> samples(round.size());
    bool forward = true;
    for (auto _ : state) {
        for (size_t k = 0; k < round.size(); ++k) {
            const size_t i = forward ? k : round.size() - 1 - k;
            samples[i].add(runProcessOnce(round[i].first, round[i].second));
        }
        forward = !forward;
        state.SetIterationTime(samples[2].ms.back() / 1e3);
    }
    const double bare = samples[0].median();
    state.counters["bare_ms"] = bare;
    state.counters["bare_text_ms"] = samples[1].median();
    state.counters["client_ms"] = samples[2].median();
    state.counters["ratio"] = bare > 0 ? samples[2].median() / bare : 0;
    state.counters["screen_ms"] = samples[3].median();
    state.counters["screen_ratio"] = bare > 0 ? samples[3].median() / bare : 0;
}

void BM_InProcessFirstFrame(benchmark::State& s) { runPaired(s, Until::FirstFrame); }
void BM_InProcessHomepageWithUser(benchmark::State& s) { runPaired(s, Until::Homepage); }

} // namespace

// Times are the client's; the counters give the medians of both sides and their ratio.
BENCHMARK(BM_ProcessFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);
BENCHMARK(BM_InProcessFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);
BENCHMARK(BM_InProcessHomepageWithUser)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);
