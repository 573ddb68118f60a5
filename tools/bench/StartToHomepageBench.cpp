// From start-up to the demo user's homepage against the simulator running as its own process,
// beside a bare Qt window program that makes the same requests with QNetworkAccessManager and
// shows the user's name, in the same run. The ratio is what the client's start-up costs over
// the network round trips themselves.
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
#include "components/CollapsingLabel.h"
#include "components/ContactIcon.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/Image.h"
#include "views/HomepageView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>
#include <QProcess>
#include <QSslConfiguration>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <memory>
#include <stdexcept>

namespace {

// Both sides finish on the same condition, the demo user's full name on screen, which
// homepageShown checks for the client and bareStartMs checks before it returns. Each round takes
// one client start and then one bare start against the single Simulator, whose port is handed to
// both. The client start first resets the process-wide settings, credentials and user, because
// every round runs in this same process. A side that does not reach its end state throws, so a
// failed start cannot enter the averages as a fast one.
const QString kDemoUser = QStringLiteral("Robin Calloway");

// The simulator process, started once for the whole run.
struct Simulator {
    QProcess process;
    quint16 port = 0;
    Simulator() {
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(QSVSIM_EXECUTABLE), {QStringLiteral("--port"), QStringLiteral("0")});
        // Output can arrive in pieces, so it is gathered across polls and searched again from the
        // start each time.
        QByteArray out;
        support::FakeQsvServer::waitUntil([&] {
            out += process.readAll();
            const qsizetype at = out.indexOf("READY ");
            // The port is read only once the newline after it has arrived; otherwise half a number
            // could be taken for the port. For "READY 45123\n", at is 0 and the newline is at 11,
            // so five characters from position 6 give 45123.
            if (at >= 0 && out.indexOf('\n', at) > at) port = quint16(out.mid(at + 6, out.indexOf('\n', at) - at - 6).toUInt());
            return port != 0;
        }, 15000);
        if (port == 0) throw std::runtime_error("StartToHomepageBench: the simulator did not start");
    }
    ~Simulator() {
        process.write("quit\n");
        // The simulator gets three seconds to leave by itself after "quit" before it is killed.
        if (!process.waitForFinished(3000)) process.kill();
    }
};

Simulator& simulator() {
    // Built on the first call, so the process starts only when a benchmark asks for it, and ended
    // by the destructor at program exit.
    static Simulator s;
    return s;
}

// The homepage fully shown: the name, the profile in force, the favourites and the photo.
bool homepageShown(Main& main) {
    // The cast gives null while another view is active, so polling during start-up just answers
    // false.
    auto* home = qobject_cast<HomepageView*>(main.tabbedNavigator()->activeView());
    if (!home || home->lblUserFullname()->text() != kDemoUser || home->lblPresenceName()->text().isEmpty()) return false;
    if (!home->FavouritesItems() || home->FavouritesItems()->length() != 6) return false;
    return home->iconProfileImage()->imgIcon()->status() == QStringLiteral("ready");
}

// One start of the client, as a later run (agreement accepted, connection set) makes it.
double clientStartMs(quint16 port) {
    WCF::resetInstance();
    User::setCurrentUser(nullptr);
    Preferences::resetForRestart();
    UserCredentials::forget();
    platform::EncryptedLocalStore::dropCaches();
    Preferences& p = Preferences::GetCurrentPreferences(QStringLiteral("bench"));
    p.HasAcceptedLicenceAgreement = true;
    p.Host = QStringLiteral("127.0.0.1");
    p.RemoteHost = QStringLiteral("127.0.0.2");
    p.WcfPort = QString::number(port);
    Preferences::SaveToPersistence(QStringLiteral("bench"));
    support::rememberSignedIn();
    UserCredentials::Current().QsvUsername = QStringLiteral("demo");
    UserCredentials::Current().QsvPassword = QStringLiteral("demo");
    UserCredentials::Current().SaveToPersistence();
    Preferences::resetForRestart();
    User::clearUser();  // no saved user: the name on the homepage is the server's answer

    // The clock starts after the resets and saves above, so preparing the stored state is not
    // charged to the client.
    QElapsedTimer clock;
    clock.start();
    auto main = std::make_unique<Main>();
    main->start({QStringLiteral("dorvia-mobile")});
    if (!support::FakeQsvServer::waitUntil([&] { return homepageShown(*main); }, 20000))
        throw std::runtime_error("StartToHomepageBench: the homepage never showed the demo user in full");
    // Painting the finished page belongs to the measured time; the bare side repaints before its
    // last reading too.
    main->window()->repaint();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    // The time is already taken, so tearing the client down is not counted. Objects waiting on
    // deleteLater are then deleted here rather than during the bare run that follows.
    main.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ms;
}

// The same round trips from a bare window: the session, then the user, the preferences and the
// do-not-disturb messages at once, then the user's name shown.
double bareStartMs(quint16 port) {
    QElapsedTimer clock;
    clock.start();
    QWidget window;
    window.resize(375, 667);
    auto* layout = new QVBoxLayout(&window);
    auto* name = new QLabel(&window);
    layout->addWidget(name);
    window.show();
    // A new manager for each run means no connection is reused from an earlier round, so the
    // connection set-up is paid every time.
    QNetworkAccessManager nam;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(support::FakeQsvServer::testAuthority());
    auto request = [&](const QString& path, const QByteArray& session = {}, const QByteArray& user = {}) {
        QNetworkRequest r{QUrl(QStringLiteral("https://127.0.0.1:%1/%2").arg(port).arg(path))};
        r.setSslConfiguration(tls);
        // Sent with the request from the start, since the manager would otherwise offer
        // credentials only after a challenge, costing an extra round trip.
        r.setRawHeader("Authorization", "Basic " + QByteArray("demo:demo").toBase64());
        r.setRawHeader("Content-Type", "application/json");
        if (!session.isEmpty()) r.setRawHeader("SessionID", session);
        if (!user.isEmpty()) r.setRawHeader("UserID", user);
        return r;
    };
    // This one has to finish alone: the later requests need its SessionID and UserID in their
    // headers, and the user's ID in some paths.
    QNetworkReply* sessionReply = nam.post(request(QStringLiteral("clientsession")), QByteArray("{}"));
    support::FakeQsvServer::waitUntil([&] { return sessionReply->isFinished(); }, 20000);
    const QJsonObject session = QJsonDocument::fromJson(sessionReply->readAll()).object();
    sessionReply->deleteLater();
    const QByteArray sid = session.value(QStringLiteral("SessionID")).toString().toUtf8();
    const QByteArray uid = session.value(QStringLiteral("UserID")).toString().toUtf8();
    // All three are sent before any is waited for, so they can overlap. The user request stays
    // first because its answer is read through replies.first().
    QList<QNetworkReply*> replies{
        nam.get(request(QStringLiteral("user/%1?expand=%2").arg(QString::fromUtf8(uid), QString::fromUtf8(QUrl::toPercentEncoding(Main::USER_EXPANSION))), sid, uid)),
        nam.get(request(QStringLiteral("user/%1/preferences").arg(QString::fromUtf8(uid)), sid, uid)),
        nam.get(request(QStringLiteral("dndmessages"), sid, uid))};
    support::FakeQsvServer::waitUntil([&] {
        for (auto* r : replies)
            if (!r->isFinished()) return false;
        return true;
    }, 20000);
    const QJsonObject user = QJsonDocument::fromJson(replies.first()->readAll()).object();
    name->setText(user.value(QStringLiteral("FullName")).toString());
    qDeleteAll(replies);
    // Then what the homepage shows beside the name: the favourites and the photo.
    auto* favourites = new QLabel(&window);
    auto* photo = new QLabel(&window);
    layout->addWidget(favourites);
    layout->addWidget(photo);
    // The order matters again: index 0 is read as the favourites and index 1 as the photo, while
    // the third reply is only waited for.
    replies = {nam.get(request(QStringLiteral("directory/dir-favourites/items"), sid, uid)),
               nam.get(request(QStringLiteral("user/%1/profileimage?size=180&base64=true").arg(QString::fromUtf8(uid).toLower()), sid, uid)),
               nam.get(request(QStringLiteral("presenceprofile/isInSync"), sid, uid))};
    support::FakeQsvServer::waitUntil([&] {
        for (auto* r : replies)
            if (!r->isFinished()) return false;
        return true;
    }, 20000);
    QStringList names;
    for (const QJsonValue& v : QJsonDocument::fromJson(replies[0]->readAll()).array()) names << v.toObject().value(QStringLiteral("Name")).toString();
    favourites->setText(names.join(QLatin1Char('\n')));
    QImage picture;
    // The photo arrives as base64 text; data that cannot be decoded leaves the picture null, which
    // the check below turns into an exception.
    picture.loadFromData(QByteArray::fromBase64(replies[1]->readAll()));
    photo->setPixmap(QPixmap::fromImage(picture));
    qDeleteAll(replies);
    window.repaint();
    if (name->text() != kDemoUser || picture.isNull()) throw std::runtime_error("StartToHomepageBench: the bare window got no user");
    return double(clock.nsecsElapsed()) / 1e6;
}

void BM_StartToHomepageAgainstTheSimulator(benchmark::State& state) {
    const quint16 port = simulator().port;
    platform::Clock::useReal();
    platform::EncryptedLocalStore::setKeychain(nullptr);
    // With an exit function that does nothing, a client asking to exit does not end the benchmark
    // process between rounds.
    platform::NativeApplication::nativeApplication().setExitFunction([](int) {});
    StoredTypes::registerAll();
    platform::net::HttpService::setTrustedCaCertificates(support::FakeQsvServer::testAuthority());
    double client = 0, bare = 0;
    for (auto _ : state) {
        const double c = clientStartMs(port);
        const double b = bareStartMs(port);
        // The iteration's time is both sides together, in seconds: 300 ms and 200 ms are reported
        // as 0.5 s. The separate figures are in the counters.
        state.SetIterationTime((c + b) / 1000.0);
        client += c;
        bare += b;
    }
    const double n = double(state.iterations());
    // These are means over all rounds, the first included. Totals of 1500 ms and 1000 ms over five
    // rounds give 300, 200 and a ratio of 1.5.
    state.counters["client_ms"] = client / n;
    state.counters["bare_qt_ms"] = bare / n;
    state.counters["ratio"] = bare > 0 ? client / bare : 0;
}
// Manual time makes the benchmark use the value set in each round, leaving out the resets and
// teardown around the two clocks.
BENCHMARK(BM_StartToHomepageAgainstTheSimulator)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
