// Ten thousand favourites on the homepage: from the server's reply to the rows painted, and the
// memory the rows and the records take. The client runs against the simulator in process.
#include "Main.h"
#include "Preferences.h"
#include "ServerSettings.h"
#include "StoredTypes.h"
#include "User.h"
#include "UserCredentials.h"
#include "WCF.h"
#include "platform/net/HttpService.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/NativeApplication.h"
#include "platform/storage/EncryptedLocalStore.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/DataGroup.h"
#include "platform/ui/TabbedViewNavigator.h"
#include "support/FakeQsvServer.h"
#include "support/TestEnvironment.h"
#include "utility/Utility.h"
#include "views/HomepageView.h"
#include "views/NotificationViewNavigator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace {

// Times a refresh of the homepage's favourites with a reply of 10,000 entries. The client is
// started in full against a pair of local servers and first shows the demo company's own
// favourites. Then each pass queues the large reply, announces a changed user and measures until
// the list has 10,000 entries and the window is repainted. The memory is read after the passes,
// and the client and its singletons are taken down at the end.
constexpr int kFavourites = 10000;

double residentMb() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field of statm counts resident pages: 25,600 pages of 4,096 bytes are 100 MB. A
    // missing file or field gives 0.
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

QByteArray favouritesReply() {
    QByteArray body = "[";
    // Entry 7 becomes ID u7, "Colleague 7", status 2 and number 20007. The comma goes before each
    // entry but the first, which keeps the array valid JSON.
    for (int i = 0; i < kFavourites; ++i)
        body += QByteArray(i ? "," : "") + "{\"ID\":\"u" + QByteArray::number(i) + "\",\"Name\":\"Colleague " + QByteArray::number(i) +
                "\",\"Type\":6,\"Status\":" + QByteArray::number(i % 5) + ",\"PresenceName\":\"Available\",\"Numbers\":[{\"Number\":\"" +
                QByteArray::number(20000 + i) + "\",\"DisplayNumber\":\"" + QByteArray::number(20000 + i) + "\",\"UserDeviceType\":1}]}";
    return body + "]";
}

bool waitFor(const std::function<bool()>& done, int ms = 30000) {
    // Settles the client's clock before each test of the condition. The result is false when the
    // time runs out, and the callers turn that into an exception.
    return support::FakeQsvServer::waitUntil([&] {
        platform::Clock::settle();
        return done();
    }, ms);
}

void BM_TenThousandFavouritesFromReplyToRowsPainted(benchmark::State& state) {
    platform::Clock::useReal();
    platform::EncryptedLocalStore::setKeychain(nullptr);
    // An exit asked for through the application does nothing here, so that it cannot end the
    // benchmark process.
    platform::NativeApplication::nativeApplication().setExitFunction([](int) {});
    StoredTypes::registerAll();
    platform::net::HttpService::setTrustedCaCertificates(support::FakeQsvServer::testAuthority());
    const auto seed = qsvsim::Company::loadSeed(support::sourceDir() + QStringLiteral("/tools/qsv-sim/data/company.json"));
    if (!seed) throw std::runtime_error("FavouritesBench: no demo company");
    support::FakeQsvServer primary{QStringLiteral("127.0.0.1")};
    support::FakeQsvServer secondary{QStringLiteral("127.0.0.2")};
    // The demo company is put in place before the servers start, so that the first request already
    // finds it.
    primary.company() = qsvsim::Company(*seed);
    if (!support::FakeQsvServer::startPair(primary, secondary)) throw std::runtime_error("FavouritesBench: no server");
    Preferences& p = Preferences::GetCurrentPreferences(QStringLiteral("bench"));
    p.HasAcceptedLicenceAgreement = true;
    p.Host = primary.address();
    p.WcfPort = QString::number(primary.port());
    UserCredentials::Current().QsvUsername = QStringLiteral("demo");
    UserCredentials::Current().QsvPassword = QStringLiteral("demo");
    support::rememberSignedIn();
    auto main = std::make_unique<Main>();
    // Started as the runtime starts it: the start-up finds the host and opens the session.
    main->neighbours().startupHostTest = [](const QStringList& hosts, int, int, std::function<void(const QString&)> completed) {
        // Answers at once with the first host instead of probing the network; value(0) gives an
        // empty string for an empty list.
        completed(hosts.value(0));
    };
    main->start({QStringLiteral("dorvia-mobile")});
    // Looked up afresh at each call, since the view is null until the homepage is active.
    auto home = [&] { return qobject_cast<HomepageView*>(main->tabHomepage()->activeView()); };
    // Six is the number of favourites this wait expects from the demo company; a seed with another
    // number would time out here.
    if (!waitFor([&] { return home() && home()->FavouritesItems() && home()->FavouritesItems()->length() == 6; }))
        throw std::runtime_error("FavouritesBench: no homepage");
    const QByteArray reply = favouritesReply();
    // Read with the homepage loaded and the reply text already built, so that neither counts as
    // growth.
    const double before = residentMb();
    double painted = 0;
    for (auto _ : state) {
        // Queued before the event, so that the request the event causes finds this reply waiting.
        primary.enqueue(QStringLiteral("directory/dir-favourites/items"), support::FakeReply::json(reply));
        // Start-up has already asked for this path, so the wait below looks for one request more
        // than were counted here.
        const qsizetype asked = primary.requestsTo(QStringLiteral("directory/dir-favourites/items")).size();
        main->dispatchEvent(platform::Event(Main::USER_CHANGED));
        // The clock starts when the request is out; the reply's own travel is part of it.
        QElapsedTimer clock;
        clock.start();
        if (!waitFor([&] { return primary.requestsTo(QStringLiteral("directory/dir-favourites/items")).size() > asked; }))
            throw std::runtime_error("FavouritesBench: no request");
        if (!waitFor([&] { return home()->FavouritesItems()->length() == kFavourites; })) throw std::runtime_error("FavouritesBench: no rows");
        // Paints at once, so the drawing of the rows falls inside the measured time.
        main->window()->repaint();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000.0);
        painted += ms;
        // The list is meant to make rows for what is on the screen. More than 60 for 10,000
        // entries means that this no longer holds, and the run is given up.
        if (home()->listFavourites()->renderersCreated() > 60) throw std::runtime_error("FavouritesBench: rows made for rows not shown");
    }
    state.counters["reply_to_painted_ms"] = painted / double(state.iterations());
    state.counters["rows_made"] = home()->listFavourites()->renderersCreated();
    // The condition is never true, so this simply keeps waiting for the full 300 ms. The deferred
    // deletions are then carried out, so that discarded objects are not counted as memory in use.
    support::FakeQsvServer::waitUntil([] { return false; }, 300);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.counters["memory_mb_for_10000"] = residentMb() - before;
    // The client goes first, while the singletons it works with still exist.
    main.reset();
    Utility().dispose();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    WCF::resetInstance();
    User::clearUser();
}
BENCHMARK(BM_TenThousandFavouritesFromReplyToRowsPainted)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
