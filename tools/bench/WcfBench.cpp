// Requests through WCF against the loopback HTTPS test server, side by side with the same
// requests through a bare QNetworkAccessManager in the same run: the difference is what the
// REST client adds per request (token table, headers, late-reply test, logging).
#include "Preferences.h"
#include "StoredTypes.h"
#include "UserCredentials.h"
#include "WCF.h"
#include "platform/net/HttpService.h"
#include "platform/runtime/Clock.h"
#include "platform/storage/EncryptedLocalStore.h"
#include "support/FakeQsvServer.h"
#include "support/RecordingShell.h"

#include <QCoreApplication>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <benchmark/benchmark.h>
#include <stdexcept>

namespace {

// Made once for the whole run and kept to its end.
struct World {
    support::FakeQsvServer server{QStringLiteral("127.0.0.1")};
    support::RecordingShell shell;
    QNetworkAccessManager bare;
    QNetworkRequest bareRequest;
    // Counts the requests of the current run that have ended, whether with a result or a fault.
    // Both paths raise it, and waitFor reads it.
    int done = 0;

    // The steps depend on each other: the server must be running before its port can go into the
    // preferences, those and the credentials must be set before WCF starts, and the session must
    // exist before its ids are copied into the bare request.
    World() {
        platform::Clock::useReal();
        platform::EncryptedLocalStore::setKeychain(nullptr);
        StoredTypes::registerAll();
        const auto authority = support::FakeQsvServer::testAuthority();
        platform::net::HttpService::setTrustedCaCertificates(authority);
        if (server.start() == 0) throw std::runtime_error("WcfBench: the test server did not start");

        Preferences& prefs = Preferences::GetCurrentPreferences(QStringLiteral("WcfBench"));
        prefs.Host = QStringLiteral("127.0.0.1");
        prefs.RemoteHost = QString();
        prefs.WcfPort = QString::number(server.port());
        UserCredentials& credentials = UserCredentials::Current();
        credentials.QsvUsername = QStringLiteral("bench");
        credentials.QsvPassword = QStringLiteral("bench-password");
        WCF& wcf = WCF::Instance();
        wcf.initialise();
        wcf.CreateSession();
        // The session arrives asynchronously. Up to 10 seconds are allowed; going on without it
        // would send the bare requests with an empty SessionID.
        if (!support::FakeQsvServer::waitUntil([&] { return !wcf.SessionID().isEmpty(); }, 10000))
            throw std::runtime_error("WcfBench: no session");

        // The same request, headers and trust as WCF's.
        bareRequest.setUrl(QUrl(QStringLiteral("https://127.0.0.1:%1/users").arg(server.port())));
        bareRequest.setRawHeader("Authorization", "Basic " + QByteArray("bench:bench-password").toBase64());
        bareRequest.setRawHeader("UserID", wcf.UserID().toUtf8());
        bareRequest.setRawHeader("SessionID", wcf.SessionID().toUtf8());
        bareRequest.setRawHeader("Culture", QLocale::system().uiLanguages().value(0).toUtf8());
        bareRequest.setRawHeader("Content-Type", "application/json");
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // The test authority is added to the system's certificates, not put in their place, so the
        // bare path searches a list of the same kind.
        tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + authority);
        bareRequest.setSslConfiguration(tls);
        bareRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    }

    // Sends one request through WCF. A fault counts as done as well, since otherwise waitFor would
    // never return after a failed request.
    void sendWcf() {
        auto token = WCF::Instance().Send(QStringLiteral("users"));
        if (!token) throw std::runtime_error("WcfBench: WCF sent nothing");
        token->addResponder({[this](const platform::net::ResultEvent& e) {
                                 benchmark::DoNotOptimize(e.result.size());
                                 ++done;
                             },
                             [this](const platform::net::FaultEvent&) { ++done; }});
    }

    // Sends the same request without WCF. Reading the body, decoding it from UTF-8 and reading the
    // status are part of the comparison, because a client has to do these in any case.
    void sendBare() {
        QNetworkReply* reply = bare.get(bareRequest);
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
            const QString text = QString::fromUtf8(reply->readAll());
            benchmark::DoNotOptimize(text.size());
            benchmark::DoNotOptimize(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
            reply->deleteLater();
            ++done;
        });
    }

    // Runs the event loop until the given number of requests has ended. WaitForMoreEvents lets the
    // thread sleep between events, so waiting does not use up processor time that would disturb
    // the server.
    void waitFor(int target) {
        while (done < target) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    // Sends count requests, either one after another or at once. In the first case request i is
    // followed by a wait for i + 1 endings, so one is under way at a time; in the second the
    // single wait at the end does the work.
    void run(bool throughWcf, int count, bool together) {
        done = 0;
        // The server records what it receives; emptying the record keeps it from growing over
        // thousands of requests.
        server.clearRequests();
        for (int i = 0; i < count; ++i) {
            throughWcf ? sendWcf() : sendBare();
            if (!together) waitFor(i + 1);
        }
        waitFor(count);
    }
};

World& world() {
    // The first call builds the World, before the timed loop begins, and later benchmarks find the
    // same server, session and connections.
    static World* w = new World();  // kept to the end of the process, as the application keeps WCF
    return *w;
}

void requests(benchmark::State& state, bool throughWcf, int count, bool together) {
    World& w = world();
    w.run(throughWcf, 10, together);  // warm connections on both paths
    for (auto _ : state) w.run(throughWcf, count, together);
    // Three iterations of 1000 requests count as 3000 items.
    state.SetItemsProcessed(state.iterations() * count);
    // Seconds per request (printed with an SI suffix: 150u is 150 microseconds).
    state.counters["per_request"] =
        benchmark::Counter(double(state.iterations() * count), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Sequential1000_Wcf(benchmark::State& s) { requests(s, true, 1000, false); }
void BM_Sequential1000_BareQNAM(benchmark::State& s) { requests(s, false, 1000, false); }
void BM_Simultaneous100_Wcf(benchmark::State& s) { requests(s, true, 100, true); }
void BM_Simultaneous100_BareQNAM(benchmark::State& s) { requests(s, false, 100, true); }

// Real time is used because a request is mostly waiting, which processor time would leave out. The
// iteration count is fixed, so both paths send the same number of requests.
BENCHMARK(BM_Sequential1000_BareQNAM)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Sequential1000_Wcf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Simultaneous100_BareQNAM)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_Simultaneous100_Wcf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace
