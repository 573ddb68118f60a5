// The contacts tab and the contact search on a directory of 10,000 entries, through the real
// screens of the application against the simulator's company in this process:
//   BM_ContactsDirectoryToFirstRows  the pick of the directory to its first rows painted (reply,
//                                    reading, sorting and the first paint);
//   BM_ContactsFilterKeystroke       one more letter in the filter to the list repainted;
//   BM_ContactsScrollStep            one scroll step of the list, painted;
//   BM_ContactsSearch                the last keystroke of a search to its results painted, less
//                                    the 500 ms pause.
// The memory counters are the growth of the process while the directory is shown.
#include "Main.h"
#include "Preferences.h"
#include "StoredTypes.h"
#include "User.h"
#include "UserCredentials.h"
#include "WCF.h"
#include "BenchLoop.h"
#include "components/Menu.h"
#include "components/MenuItemEvent.h"
#include "components/PullDownList.h"
#include "platform/net/HttpService.h"
#include "platform/runtime/Clock.h"
#include "platform/storage/EncryptedLocalStore.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/DataGroup.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/List.h"
#include "platform/ui/TabbedViewNavigator.h"
#include "qsv-sim/Company.h"
#include "qsv-sim/QsvServer.h"
#include "support/FakeQsvServer.h"
#include "support/TestEnvironment.h"
#include "viewModels/ContactsViewData.h"
#include "viewModels/SearchViewData.h"
#include "views/ContactsView.h"
#include "views/NotificationViewNavigator.h"
#include "views/SearchResultsView.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <memory>
#include <stdexcept>

namespace {

// Times the contacts tab and the contact search inside one process that holds both the client and
// the simulator. The first benchmark to run builds a shared ContactsWorld: server, signed-in
// session, loaded user and an open contacts tab. The benchmarks then drive that one client, so
// each starts from the state the one before has left. The directory benchmark leaves the large
// directory picked, the filter benchmark picks it if needed and clears its text afterwards, and
// the search benchmark pops its screen so that the contacts tab is active again.
constexpr int kEntries = 10000;

// Takes the number out of the VmRSS line: from "VmRSS:   123456 kB" it drops the six characters of
// the label, trims the blanks and keeps the first field, 123456. It gives 0 when the file cannot
// be opened or has no such line.
double rssKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble();
    return 0;
}

struct ContactsWorld {
    // Declared in the order they are built. If a later step of the constructor throws, the members
    // are destroyed in reverse, the client before the server and the server before the company it
    // was made from.
    std::unique_ptr<qsvsim::Company> company;
    std::unique_ptr<qsvsim::QsvServer> server;
    std::unique_ptr<Main> main;

    // Process-wide settings come first, then the simulator, then the preferences that point at it,
    // and the client last. A step that fails or times out throws, so no benchmark runs on a
    // half-loaded client.
    ContactsWorld() {
        platform::Clock::useReal();
        platform::EncryptedLocalStore::setKeychain(nullptr);
        StoredTypes::registerAll();
        platform::DesignMetrics::setScale(1.0);
        platform::net::HttpService::setTrustedCaCertificates(support::FakeQsvServer::testAuthority());
        const auto seed = qsvsim::Company::loadSeed(support::sourceDir() + QStringLiteral("/tools/qsv-sim/data/company.json"));
        if (!seed) throw std::runtime_error("ContactsBench: no seed");
        company = std::make_unique<qsvsim::Company>(*seed);
        // Added before the server starts and before the user is fetched, so that the directory is
        // in the menu where largeIndex looks for it by this ID.
        company->addGeneratedDirectory(QStringLiteral("dir-large"), QStringLiteral("Suppliers"), kEntries);
        server = std::make_unique<qsvsim::QsvServer>(*company, QStringLiteral("127.0.0.1"));
        const QString certs = support::FakeQsvServer::certificateDir();
        server->setIdentity(certs + QStringLiteral("/server.crt"), certs + QStringLiteral("/server.key"));
        // Zero means failure. The port is not fixed here but read back from the server for the
        // preferences below.
        if (server->start() == 0) throw std::runtime_error("ContactsBench: the simulator did not start");
        Preferences& p = Preferences::GetCurrentPreferences(QStringLiteral("ContactsBench"));
        p.Host = QStringLiteral("127.0.0.1");
        p.RemoteHost = QString();
        p.WcfPort = QString::number(server->port());
        UserCredentials::Current().QsvUsername = QStringLiteral("demo");
        UserCredentials::Current().QsvPassword = QStringLiteral("demo");
        // Reset after the host, port and credentials are set, so that the instance initialised
        // below is made with them in place.
        WCF::resetInstance();
        main = std::make_unique<Main>();
        main->show();
        WCF::Instance().initialise();
        WCF::Instance().CreateSession();
        // The session arrives through the event loop. The user is refreshed only once there is a
        // session ID.
        if (!bench::pumpUntil([] { return !WCF::Instance().SessionID().isEmpty(); }, 10000))
            throw std::runtime_error("ContactsBench: no session");
        main->RefreshUser();
        if (!bench::pumpUntil([] { return User::CurrentUser() && User::CurrentUser()->Directories().size() >= 4; }, 10000))
            throw std::runtime_error("ContactsBench: no user");
        main->MoveToTab(main->tabContacts());
        // Just after the tab change the view, its model or the rows may not be there yet, so each
        // is tested before the next is used.
        if (!bench::pumpUntil([this] { return contacts() && contacts()->viewModel() && contacts()->viewModel()->contactsList()->length() > 0; }, 10000))
            throw std::runtime_error("ContactsBench: the contacts tab did not load");
    }
    // Null while another kind of view is active, as during the search benchmark. The helpers and
    // the timed code use the result directly, so the contacts view has to be on top when they run.
    ContactsView* contacts() const { return qobject_cast<ContactsView*>(main->tabbedNavigator()->activeView()); }
    // Finds the position by ID, so it holds wherever the menu puts the directory; -1 when it is
    // not listed.
    int largeIndex() const {
        platform::ArrayCollection* menu = contacts()->viewModel()->directoryList();
        for (int i = 0; i < menu->length(); ++i)
            if (menu->getItemAt(i).value<DirectorySummary*>()->ID() == QStringLiteral("dir-large")) return i;
        return -1;
    }
    // Picks a directory as the menu does.
    void pick(int index) {
        // The event carries both the position and the item at it. Callers wait for the list to
        // fill themselves.
        ContactsView* view = contacts();
        view->menuDirectories()->dispatchEvent(MenuItemEvent(MenuItemEvent::ITEM_SELECTED, false, false, index,
                                                             view->viewModel()->directoryList()->getItemAt(index)));
    }
    void paint(platform::DataGroup* g) {
        // A new image for each paint, at the size of the group, so its allocation is part of each
        // timed step. Callers run validateNow first, so that pending layout is done before the
        // rows are drawn.
        QImage frame(g->size(), QImage::Format_ARGB32_Premultiplied);
        g->render(&frame);
    }
};

ContactsWorld& world() {
    // Built on the first call, which the benchmarks make before their timing loops. If the
    // constructor throws, the static stays unset and the next call tries again.
    static ContactsWorld* w = new ContactsWorld();  // kept to the end of the process
    return *w;
}

void BM_ContactsDirectoryToFirstRows(benchmark::State& state) {
    ContactsWorld& w = world();
    const int large = w.largeIndex();
    double grownKiB = 0;
    for (auto _ : state) {
        // Untimed: going back to the first entry makes the timed pick a real change of directory
        // in each pass.
        state.PauseTiming();
        w.pick(0);
        // Both conditions count: the ID alone does not show that the rows have arrived.
        bench::pumpUntil([&] { return w.contacts()->viewModel()->directoryID() == QStringLiteral("(site)") &&
                                      w.contacts()->viewModel()->contactsList()->length() > 0; }, 10000);
        // Taken with the small directory already loaded, so that the growth is what the large one
        // adds.
        const double before = rssKiB();
        state.ResumeTiming();
        w.pick(large);
        // More than 5,000 rows tells the large directory from the one shown before, without tying
        // the wait to the exact total.
        bench::pumpUntil([&] { return w.contacts()->viewModel()->contactsList()->length() > kEntries / 2; }, 20000);
        platform::DataGroup* g = w.contacts()->listContacts()->lbItems()->dataGroup();
        g->validateNow();
        w.paint(g);
        state.PauseTiming();
        // Overwritten in each pass, so the counter reports the growth of the last one.
        grownKiB = rssKiB() - before;
        state.ResumeTiming();
    }
    state.counters["entries_shown"] = w.contacts()->viewModel()->contactsList()->length();
    state.counters["rss_growth_MiB"] = grownKiB / 1024;
    state.counters["rss_MiB"] = rssKiB() / 1024;
}
BENCHMARK(BM_ContactsDirectoryToFirstRows)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ContactsFilterKeystroke(benchmark::State& state) {
    ContactsWorld& w = world();
    // When this benchmark is run by itself the large directory has not been picked yet. The load
    // is done before the timing loop.
    if (w.contacts()->viewModel()->directoryID() != QStringLiteral("dir-large")) {
        w.pick(w.largeIndex());
        bench::pumpUntil([&] { return w.contacts()->viewModel()->contactsList()->length() > kEntries / 2; }, 20000);
    }
    QLineEdit* filter = w.contacts()->txtFilter();
    platform::DataGroup* g = w.contacts()->listContacts()->lbItems()->dataGroup();
    // Typing and deleting in turn: a, an, ana, an, a, empty. Neighbours differ, also where the
    // list wraps round, because QLineEdit sends no change signal for a text it already holds. Pass
    // 7 (counting from 0) takes index 1, "an".
    const QStringList texts{QStringLiteral("a"), QStringLiteral("an"), QStringLiteral("ana"), QStringLiteral("an"), QStringLiteral("a"), QString()};
    int i = 0;
    for (auto _ : state) {
        // No events are pumped in this loop, so the figure is the work done within setText,
        // validateNow and the paint.
        filter->setText(texts.at(i++ % texts.size()));
        g->validateNow();
        w.paint(g);
    }
    // Sixty passes are ten full rounds and end on the empty text anyway; this keeps the list
    // unfiltered for the next benchmark if the number of passes changes.
    filter->setText(QString());
    state.counters["entries"] = w.contacts()->viewModel()->contactsList()->source().size();
}
BENCHMARK(BM_ContactsFilterKeystroke)->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_ContactsScrollStep(benchmark::State& state) {
    ContactsWorld& w = world();
    platform::DataGroup* g = w.contacts()->listContacts()->lbItems()->dataGroup();
    // Read once, since the list does not change during the loop.
    const double max = g->maxVerticalScrollPosition();
    double y = 0;
    for (auto _ : state) {
        y += 61;
        // Back to the top past the end: with a maximum of 1000 the steps run 61, 122 and so on to
        // 976, and the next, 1037, becomes 0.
        if (y > max) y = 0;
        g->setVerticalScrollPosition(y);
        g->validateNow();
        w.paint(g);
    }
    state.counters["rows_created"] = g->renderersCreated();
}
BENCHMARK(BM_ContactsScrollStep)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_ContactsSearch(benchmark::State& state) {
    ContactsWorld& w = world();
    w.main->LoadView(platform::ViewClass::of<SearchResultsView>(), {}, 0);
    SearchResultsView* view = nullptr;
    // The condition also stores the view at each try, so after the wait it is the search screen,
    // or null if that never became active.
    bench::pumpUntil([&] { return (view = qobject_cast<SearchResultsView*>(w.main->tabbedNavigator()->activeView())) != nullptr; }, 5000);
    if (!view) {
        state.SkipWithError("no search screen");
        return;
    }
    // Neighbouring words differ, so the test of searchText() below is false until the screen has
    // taken up the new word.
    const QStringList words{QStringLiteral("Aisha"), QStringLiteral("García"), QStringLiteral("Wei"), QStringLiteral("Rosa")};
    int i = 0;
    double shown = 0;
    for (auto _ : state) {
        const QString word = words.at(i++ % words.size());
        view->txtSearch()->setText(word);
        // Sent by hand, because QLineEdit emits textEdited for a user's typing but not for
        // setText.
        Q_EMIT view->txtSearch()->textEdited(word);
        QElapsedTimer t;
        t.start();
        bench::pumpUntil([&] { return view->viewModel()->searchText() == word && view->viewModel()->searchResults()->length() > 0; }, 10000);
        platform::DataGroup* g = view->listResults()->dataGroup();
        g->validateNow();
        // Kept inside the measured span, which ends when the time is handed over in seconds. If
        // 512 ms have passed and the delay is 500 ms, 0.012 s is recorded; max keeps a timer that
        // fires slightly early from giving a negative time.
        w.paint(g);
        // The pause is the screen's choice, not its cost.
        state.SetIterationTime(std::max(0.0, t.nsecsElapsed() / 1e9 - SearchResultsView::SEARCH_DELAY_MS / 1000.0));
        shown = view->viewModel()->searchResults()->length();
    }
    state.counters["results"] = shown;
    // Brings the contacts view back to the top, which contacts() needs.
    w.main->PopViewFromActiveTab(0);
}
BENCHMARK(BM_ContactsSearch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace
