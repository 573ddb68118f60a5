// The whole client against the local server simulator running as a process of its own: start-up
// through the session to the demo user's homepage, the primary host going away mid-run, and a
// restart on the same storage.
#include "SimulatorProcess.h"
#include "app/StartupFixture.h"

#include "ConnectionServices.h"
#include "QSVServiceMonitor.h"
#include "mediaGateway/ConnectionEvent.h"
#include "UserCredentials.h"
#include "httpProxy/HttpProxy.h"
#include "platform/net/HttpService.h"
#include "platform/runtime/PlatformProfile.h"
#include "platform/storage/ApplicationStore.h"
#include "platform/ui/Label.h"
#include "support/FakeQsvServer.h"
#include "support/IdleMeter.h"
#include "utility/Utility.h"
#include "views/ErrorNotification.h"
#include "components/CollapsingLabel.h"
#include "views/HomepageView.h"
#include "ChatMessageItemRenderer.h"
#include "ContactRenderer.h"
#include "components/ContactIcon.h"
#include "dto/CallSummary.h"
#include "NotificationHandler.h"
#include "platform/ane/kit/HostPushNotifications.h"
#include "platform/ui/TextArea.h"
#include "viewModels/ChatConversationViewData.h"
#include "views/CallHistoryView.h"
#include "views/ChatConversationView.h"
#include "views/ConnectionHooks.h"
#include "components/ConfigItem.h"
#include "dto/ContactRecord.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/Label.h"
#include "dto/ContactSummary.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/Button.h"
#include "platform/ui/MouseEvent.h"
#include "viewModels/SearchViewData.h"
#include "views/ConfirmationPopup.h"
#include "views/ContactDetailsView.h"
#include "views/ContactsView.h"
#include "views/EditContactView.h"
#include "views/SearchResultsView.h"

#include <QLineEdit>
#include "components/PullDownContainer.h"
#include "dto/ContactSummary.h"
#include "dto/presence/PresenceProfile.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/DataGroup.h"
#include "platform/ui/ItemRenderer.h"
#include "platform/ui/List.h"
#include "views/presence/ChooseProfile.h"

#include <QTest>

#include <QRegularExpression>

namespace {

const QString kDemoUser = QStringLiteral("Robin Calloway");

class EndToEndTest : public StartupFixture {
protected:
    void SetUp() override {
        StartupFixture::SetUp();
        platform::Clock::useReal();
        platform::PlatformProfile::set(platform::PlatformProfile::Kind::Android);
        platform::net::HttpService::setTrustedCaCertificates(support::FakeQsvServer::testAuthority());
        QString error;
        ASSERT_TRUE(sim.start(simulatorArguments(), &error)) << error.toStdString();
        // What the first run's connection screen leaves stored.
        Preferences& p = Preferences::GetCurrentPreferences(QStringLiteral("test"));
        p.HasAcceptedLicenceAgreement = true;
        p.Host = QStringLiteral("127.0.0.1");
        p.RemoteHost = QStringLiteral("127.0.0.2");
        p.WcfPort = QString::number(sim.port());
        ASSERT_NO_FATAL_FAILURE(storeSignedIn(QStringLiteral("demo"), QStringLiteral("demo")));
    }
    void TearDown() override {
        tearDownConnected();
        platform::Clock::useReal();
        sim.stop();
    }
    // What the simulator is started with besides its free ports.
    virtual QStringList simulatorArguments() const { return {}; }
    void configure(Main& m) override {
        // The connectivity services as the application plugs them in: monitors and start-up race.
        ConnectionServices::install();
        m.neighbours().startupHostTest = [](const QStringList&, int, int, std::function<void(const QString&)> completed) {
            ConnectionServices::pickStartupHost(std::move(completed));
        };
    }
    // Real sockets; with the virtual clock on, its time moves on as the real time does, faster.
    bool waitUntil(const std::function<bool()>& done, int ms = 15000) {
        return support::FakeQsvServer::waitUntil(
            [&] {
                if (platform::Clock::isVirtual()) platform::Clock::advance(20);
                return done();
            },
            ms);
    }
    QString shownName() const {
        auto* home = main ? activeAs<HomepageView>() : nullptr;
        if (!home) return {};
        return home->lblUserFullname()->text();
    }
    ErrorNotification* strip() const {
        auto* view = qobject_cast<BaseView*>(active());
        return view ? view->errorNotification() : nullptr;
    }
    // A number from the simulator's status line, e.g. "sessions".
    int simCount(const QString& name) {
        const QString status = sim.command(QStringLiteral("status"));
        const auto m = QRegularExpression(QStringLiteral("\\b%1=(\\d+)").arg(name)).match(status);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    void restartClient() {
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WCF::resetInstance();
        User::setCurrentUser(nullptr);  // what a new process holds; the saved user stays stored
        HttpProxy::resetInstance();
        Preferences::resetForRestart();
        UserCredentials::forget();
        platform::EncryptedLocalStore::dropCaches();
        startMain();
    }

    SimulatorProcess sim;
};

TEST_F(EndToEndTest, StartsThroughTheSessionToTheDemoUsersHomepage) {
    startMain();
    ASSERT_TRUE(waitUntil([&] { return shownName() == kDemoUser; })) << shownName().toStdString();
    EXPECT_EQ(selected(), Main::TAB_HOMEPAGE);
    EXPECT_TRUE(main->isInitialised);
    EXPECT_FALSE(WCF::Instance().SessionID().isEmpty());
    EXPECT_EQ(WCF::Instance().CurrentHost(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(simCount(QStringLiteral("sessions")), 1);
    // The demo company's counters reach the tab badges: three unread messages, three missed
    // calls, two voicemails.
    ASSERT_TRUE(waitUntil([&] { return main->tabChat()->Badge() == 3; }));
    EXPECT_EQ(main->tabHistory()->Badge(), 3);
    EXPECT_EQ(main->tabVoicemail()->Badge(), 2);
    ASSERT_NE(User::CurrentUser(), nullptr);
    EXPECT_EQ(User::CurrentUser()->PresenceProfiles().size(), 6);
    EXPECT_TRUE(errorLines().isEmpty()) << errorLines().join('\n').toStdString();
    // The log is for a support engineer: no dumps of the widget tree from the navigation.
    main->tabbedNavigator()->setSelectedIndex(Main::TAB_CONTACTS);
    main->tabbedNavigator()->setSelectedIndex(Main::TAB_HOMEPAGE);
    settle();
    const QStringList lines = logLines();
    EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral(" width=\\d+ height=\\d+"))).isEmpty())
        << lines.join('\n').toStdString();
}

TEST_F(EndToEndTest, WhenThePrimaryHostGoesAwayTheClientFollowsTheRemoteHost) {
    platform::Clock::useVirtual();
    startMain();
    ASSERT_TRUE(waitUntil([&] { return shownName() == kDemoUser && WCF::IsConnected(); }));
    ASSERT_EQ(WCF::Instance().CurrentHost(), QStringLiteral("127.0.0.1"));
    int changes = 0;
    WCF::Instance().addEventListener(QString::fromLatin1(ConnectionEvent::CONNECTION_STATE_CHANGED),
                                     [&](platform::Event&) { ++changes; });

    ASSERT_EQ(sim.command(QStringLiteral("down primary")), QStringLiteral("ok"));
    // The monitors probe every two minutes; the next probe finds the primary gone.
    platform::Clock::advance(QSVServiceMonitor::POLL_INTERVAL_MS);
    ASSERT_TRUE(waitUntil([&] { return WCF::Instance().CurrentHost() == QStringLiteral("127.0.0.2"); }));
    EXPECT_EQ(changes, 1);

    // What the client asks now goes to the remote host first and is answered there.
    const int remoteBefore = simCount(QStringLiteral("remote-requests"));
    const int primaryBefore = simCount(QStringLiteral("primary-requests"));
    int userChanged = 0;
    main->addEventListener(Main::USER_CHANGED, [&](platform::Event&) { ++userChanged; });
    main->RefreshUser();
    ASSERT_TRUE(waitUntil([&] { return userChanged == 1; }));
    // The user and the preferences at least; the preferences reply may still be on its way when
    // the user change is raised.
    EXPECT_TRUE(waitUntil([&] { return simCount(QStringLiteral("remote-requests")) >= remoteBefore + 2; }));
    EXPECT_EQ(simCount(QStringLiteral("primary-requests")), primaryBefore);
    EXPECT_EQ(shownName(), kDemoUser);

    // Back up: the primary wins again.
    ASSERT_EQ(sim.command(QStringLiteral("up primary")), QStringLiteral("ok"));
    platform::Clock::advance(QSVServiceMonitor::POLL_INTERVAL_MS);
    ASSERT_TRUE(waitUntil([&] { return WCF::Instance().CurrentHost() == QStringLiteral("127.0.0.1"); }));
    EXPECT_EQ(changes, 2);
}

TEST_F(EndToEndTest, AfterAnOutageOfBothHostsTheReturnBringsANewSessionAndTheUserBack) {
    platform::Clock::useVirtual();
    startMain();
    ASSERT_TRUE(waitUntil([&] { return shownName() == kDemoUser && WCF::IsConnected(); }));
    ASSERT_TRUE(waitUntil([&] { return main->tabChat()->Badge() == 3; }));
    const QString firstSession = WCF::Instance().SessionID();
    ASSERT_EQ(simCount(QStringLiteral("sessions")), 1);

    // Both hosts go; the monitors' next probes find them gone.
    ASSERT_EQ(sim.command(QStringLiteral("down both")), QStringLiteral("ok"));
    platform::Clock::advance(QSVServiceMonitor::POLL_INTERVAL_MS);
    ASSERT_TRUE(waitUntil([&] { return !WCF::IsConnected(); }));
    // Meanwhile a colleague writes; with no push it is heard of only from the server.
    ASSERT_TRUE(sim.command(QStringLiteral("event chat")).startsWith(QStringLiteral("ok chat")));

    // Back: the next probe finds the primary, and the client starts over as with any session.
    ASSERT_EQ(sim.command(QStringLiteral("up both")), QStringLiteral("ok"));
    platform::Clock::advance(QSVServiceMonitor::POLL_INTERVAL_MS);
    ASSERT_TRUE(waitUntil([&] { return WCF::IsConnected(); }));
    EXPECT_TRUE(waitUntil([&] { return simCount(QStringLiteral("sessions")) == 2; })) << logLines().join('\n').toStdString();
    EXPECT_TRUE(waitUntil([&] { return !WCF::Instance().SessionID().isEmpty() && WCF::Instance().SessionID() != firstSession; }));
    // The user reloaded, and the homepage showing them with the badges the server has now.
    EXPECT_TRUE(waitUntil([&] { return main->tabChat()->Badge() == 4; })) << main->tabChat()->Badge();
    EXPECT_EQ(main->tabHistory()->Badge(), 3);
    EXPECT_EQ(main->tabVoicemail()->Badge(), 2);
    EXPECT_EQ(selected(), Main::TAB_HOMEPAGE);
    EXPECT_TRUE(waitUntil([&] { return shownName() == kDemoUser; })) << shownName().toStdString();
    EXPECT_TRUE(errorLines().isEmpty()) << errorLines().join('\n').toStdString();
    saveScreen(QStringLiteral("homepage_after_outage.png"));
}

TEST_F(EndToEndTest, ARestartOnTheSameStorageFindsItsSettingsUserAndSessionIds) {
    startMain();
    ASSERT_TRUE(waitUntil([&] { return shownName() == kDemoUser; }));
    const QString userId = WCF::Instance().UserID();
    ASSERT_FALSE(userId.isEmpty());
    // The user id is in the application store once the session is made; the session id, a
    // secret, is never stored in clear there.
    EXPECT_EQ(main->persistenceManager().getProperty(QStringLiteral("UserID")).toString(), userId);
    const QString firstSession = WCF::Instance().SessionID();
    EXPECT_NE(main->persistenceManager().getProperty(QStringLiteral("SessionID")).toString(), firstSession);

    // The next start: the server is slow to give a session, so what the client has first is
    // what it kept: the saved user, and the stored user id on the REST client.
    ASSERT_EQ(sim.command(QStringLiteral("fault CreateSession delay=2500")), QStringLiteral("ok"));
    restartClient();
    ASSERT_TRUE(waitUntil([&] { return !WCF::Instance().UserID().isEmpty(); }, 2000));
    EXPECT_TRUE(WCF::Instance().SessionID().isEmpty()) << "no session yet";
    EXPECT_EQ(WCF::Instance().UserID(), userId);
    ASSERT_NE(User::CurrentUser(), nullptr);
    EXPECT_EQ(User::CurrentUser()->FullName(), kDemoUser);
    const Preferences& stored = Preferences::GetCurrentPreferences(QStringLiteral("test"));
    EXPECT_TRUE(stored.HasAcceptedLicenceAgreement);
    EXPECT_EQ(stored.Host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(stored.RemoteHost, QStringLiteral("127.0.0.2"));
    EXPECT_EQ(stored.WcfPort, QString::number(sim.port()));
    EXPECT_EQ(UserCredentials::Current().QsvUsername, QStringLiteral("demo"));

    // Then a new session of its own, not the old one.
    ASSERT_TRUE(waitUntil([&] { return !WCF::Instance().SessionID().isEmpty(); })) << logLines().join('\n').toStdString();
    EXPECT_NE(WCF::Instance().SessionID(), firstSession);
    EXPECT_EQ(simCount(QStringLiteral("sessions")), 2);
    EXPECT_TRUE(waitUntil([&] { return shownName() == kDemoUser; }));
}

// The simulator delivers its pushes to this client's push endpoint, as the push service hands
// them to a phone.
class EndToEndPushTest : public EndToEndTest {
protected:
    // The push handler as a new process has it: one from an earlier test in this process
    // would keep its endpoint in that test's storage and never open one in this test's.
    void SetUp() override {
        NotificationHandler::resetInstance();
        EndToEndTest::SetUp();
    }
    void TearDown() override {
        EndToEndTest::TearDown();
        NotificationHandler::resetInstance();
    }
    QStringList simulatorArguments() const override {
        return {QStringLiteral("--push-endpoint"), platform::ane::kit::HostPushNotifications::endpointPath()};
    }
    // What the simulator printed, its reports of the pushes' delivery included.
    std::string simOutput() {
        sim.command(QStringLiteral("status"));
        return sim.output().toStdString();
    }
};

TEST_F(EndToEndPushTest, AColleaguesMessageAndAMissedCallArePushedAndOpenTheirScreens) {
    startMain();
    ConnectionHooks::install(*main);
    ASSERT_TRUE(waitUntil([&] { return shownName() == kDemoUser; }));
    ASSERT_TRUE(waitUntil([&] { return main->tabChat()->Badge() == 3; }));
    const QString amara = QStringLiteral("c0ffee00-0001-4000-8000-000000000001");

    // While the client runs (in front for a while now, so that a push does not count as what
    // brought it up), a message raises the chat badge: the push has the badges fetched again.
    main->lastActivated = platform::Clock::now().addSecs(-60);
    const QString answer = sim.command(QStringLiteral("event chat %1 Are you free at three?").arg(amara));
    ASSERT_TRUE(answer.startsWith(QStringLiteral("ok chat "))) << answer.toStdString();
    const QString chatId = answer.mid(8).trimmed();
    ASSERT_TRUE(waitUntil([&] { return main->tabChat()->Badge() == 4; })) << simOutput();
    EXPECT_EQ(selected(), Main::TAB_HOMEPAGE) << "a push while running opens nothing";
    const std::string printed = simOutput();
    EXPECT_NE(printed.find("push answered OK"), std::string::npos) << printed;

    // A push that resumes the client opens its conversation.
    main->lastActivated = platform::Clock::now();
    ASSERT_TRUE(sim.command(QStringLiteral("event chat %1 Ping me when you are back").arg(amara)).startsWith("ok"));
    const auto shown = [&](const QString& text) {
        auto* v = activeAs<ChatConversationView>();
        if (!v || !v->viewData() || !v->viewData()->messageListData()) return false;
        for (const QVariant& row : v->viewData()->messageListData()->toList())
            if (row.metaType() == QMetaType::fromType<ChatMessage>() && row.value<ChatMessage>().Message == text) return true;
        return false;
    };
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("Ping me when you are back")); })) << simOutput();
    EXPECT_EQ(selected(), Main::TAB_CHAT);
    auto* conversation = activeAs<ChatConversationView>();
    EXPECT_EQ(conversation->viewData()->conversation()->ID, chatId);
    EXPECT_TRUE(shown(QStringLiteral("Are you free at three?")));
    // Read, and the badge follows: what is left is the other colleague's unread message.
    ASSERT_TRUE(waitUntil([&] { return main->tabChat()->Badge() == 1; })) << main->tabChat()->Badge();

    // The reply reaches the simulator and comes back with the server's id and time.
    conversation->txtNewMessage()->setText(QStringLiteral("Back now, calling you"));
    conversation->sendMessage();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("Back now, calling you")); }));
    const ChatMessage sent = conversation->viewData()->lastMessage().value();
    EXPECT_TRUE(sent.ID.startsWith(QStringLiteral("m-"))) << sent.ID.toStdString();
    EXPECT_TRUE(sent.LocalSentDate.isValid());

    // A missed call that resumes the client opens the history, newest call first.
    main->lastActivated = platform::Clock::now();
    ASSERT_TRUE(sim.command(QStringLiteral("event missed %1").arg(amara)).startsWith("ok missed"));
    ASSERT_TRUE(waitUntil([&] {
        auto* history = activeAs<CallHistoryView>();
        if (!history || history->viewData()->history()->length() == 0) return false;
        auto* newest = qobject_cast<CallSummary*>(history->viewData()->history()->getItemAt(0).value<QObject*>());
        return newest && newest->IsMissedCall() && newest->UserID() == amara && newest->StartTime().isValid();
    })) << simOutput();
    EXPECT_EQ(selected(), Main::TAB_HISTORY);
    EXPECT_TRUE(errorLines().isEmpty()) << errorLines().join('\n').toStdString();
}

TEST_F(EndToEndTest, APersonalContactIsAddedFoundMadeAFavouriteAndDeleted) {
    auto click = [](QObject* target) {
        if (auto* dispatcher = dynamic_cast<platform::EventDispatcher*>(target))
            dispatcher->dispatchEvent(platform::MouseEvent(platform::MouseEvent::CLICK, QPoint(), nullptr));
    };
    auto typeInto = [](QLineEdit* box, const QString& text) {
        box->setText(text);
        Q_EMIT box->textEdited(text);
    };
    startMain();
    ASSERT_TRUE(waitUntil([] { return WCF::IsConnected() && User::CurrentUser() && User::CurrentUser()->FavouritesDirectory(); }));
    const QString name = QStringLiteral("Quayside Marine Ølfabrikk");

    // The card of a call's outside party offers Add; the editor saves the new contact.
    auto* party = ContactSummary::FromJSON(
        QStringLiteral(R"({"Type":0,"Name":"01632 960777","Numbers":[{"Number":"01632960777","DisplayNumber":"01632 960777"}]})"), main.get());
    main->LoadTabView(main->tabContacts(), platform::ViewClass::of<ContactDetailsView>(), QVariant::fromValue(party), 0);
    ContactDetailsView* card = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (card = activeAs<ContactDetailsView>()) && !card->btnAdd()->isHidden(); }));
    click(card->btnAdd());
    EditContactView* editor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (editor = activeAs<EditContactView>()) != nullptr; }));
    EXPECT_EQ(editor->contact()->Number1(), QStringLiteral("01632 960777"));
    typeInto(editor->row(QStringLiteral("Name"))->textDisplay(), name);
    click(editor->btnSave());
    ASSERT_TRUE(waitUntil([&] { return activeAs<ContactDetailsView>() != nullptr; }));

    // The search finds it.
    main->LoadView(platform::ViewClass::of<SearchResultsView>(), {}, 0);
    SearchResultsView* search = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (search = activeAs<SearchResultsView>()) != nullptr; }));
    typeInto(search->txtSearch(), QStringLiteral("quayside"));
    ASSERT_TRUE(waitUntil([&] { return search->viewModel()->searchResults()->length() == 1; }));
    auto* found = search->viewModel()->searchResults()->getItemAt(0).value<ContactSummary*>();
    ASSERT_EQ(found->Name(), name);

    // Its card makes it a favourite, which the homepage's favourites list then holds.
    main->LoadTabView(main->tabContacts(), platform::ViewClass::of<ContactDetailsView>(), QVariant::fromValue(found), 0);
    ASSERT_TRUE(waitUntil([&] { return (card = activeAs<ContactDetailsView>()) && !card->btnToggleFavourites()->isHidden(); }));
    EXPECT_FALSE(card->btnEdit()->isHidden());
    click(card->btnToggleFavourites());
    ASSERT_TRUE(waitUntil([&] { return card->contact()->IsInFavourites() && card->btnToggleFavourites()->isEnabled(); }));
    QString favourites;
    const WCF::Token token = WCF::Instance().GetDirectoryItems(User::CurrentUser()->FavouritesDirectory()->ID());
    ASSERT_TRUE(token);
    token->addResponder({[&](const platform::net::ResultEvent& e) { favourites = e.result; }, {}});
    ASSERT_TRUE(waitUntil([&] { return !favourites.isEmpty(); }));
    EXPECT_TRUE(favourites.contains(name)) << favourites.toStdString();

    // Deleted from its editor: the card goes with it, and the search no longer finds it.
    click(card->btnEdit());
    ASSERT_TRUE(waitUntil([&] { return (editor = activeAs<EditContactView>()) && editor->isReady(); }));
    EXPECT_EQ(editor->contact()->Name(), name);
    click(editor->btnDelete());
    ConfirmationPopup* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* p = qobject_cast<ConfirmationPopup*>(w); p && p->isOpen()) confirm = p;
        return confirm != nullptr;
    }));
    confirm->dispatchEvent(platform::Event(ConfirmationPopup::ON_CONFIRM));
    ASSERT_TRUE(waitUntil([&] { return activeAs<ContactsView>() != nullptr; }));
    main->LoadView(platform::ViewClass::of<SearchResultsView>(), {}, 0);
    ASSERT_TRUE(waitUntil([&] { return (search = activeAs<SearchResultsView>()) != nullptr; }));
    typeInto(search->txtSearch(), QStringLiteral("quayside"));
    ASSERT_TRUE(waitUntil([&] { return search->lblSearchMessage()->text() ==
                                       platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QStringLiteral("NoResults")); }));
}

TEST_F(EndToEndTest, AtRestOnEveryTabTheDialPadAndTheCallScreenTheClientSleeps) {
    startMain();
    ASSERT_TRUE(waitUntil([&] { return shownName() == kDemoUser; })) << shownName().toStdString();
    ASSERT_TRUE(waitUntil([&] { return main->tabChat()->Badge() == 3; }));
    platform::ViewNavigator::setTransitionsEnabled(false);
    struct Screen {
        QString name;
        std::function<void()> open;
    };
    QList<Screen> screens;
    const QStringList tabNames{"homepage", "contacts", "history", "chat", "voicemail", "call", "startup"};
    for (int i = 0; i < tabNames.size(); ++i)
        screens.append({tabNames[i], [this, i] { main->tabbedNavigator()->setSelectedIndex(i); }});
    screens.append({QStringLiteral("dial pad"), [this] { main->showDialerView(QVariant(), main->tabHomepage()); }});
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name.toStdString());
        screen.open();
        // What opening the screen sets off (requests, first paints, badge refreshes) is over.
        support::IdleMeter::cpuShareAtRest(1000);
        // A busy loop takes the whole of the time; a screen at rest takes next to none.
        const double share = support::IdleMeter::cpuShareAtRest(3000);
        EXPECT_LT(share, 0.15) << "CPU share at rest " << share;
    }
    platform::ViewNavigator::setTransitionsEnabled(true);
}

} // namespace

// The homepage against the simulator process: the demo user's favourites, a colleague's presence
// changed by the simulator showing on their row after a refresh, and a profile applied.
TEST_F(EndToEndTest, TheHomepageShowsTheFavouritesFollowsAColleaguesPresenceAndAppliesAProfile) {
    startMain();
    auto favourite = [&](const QString& id) -> ContactSummary* {
        auto* home = main ? activeAs<HomepageView>() : nullptr;
        platform::ArrayCollection* items = home ? home->FavouritesItems() : nullptr;
        for (const QVariant& v : items ? items->toList() : QVariantList())
            if (auto* c = qobject_cast<ContactSummary*>(v.value<QObject*>()); c && c->ID() == id) return c;
        return nullptr;
    };
    const QString amara = QStringLiteral("c0ffee00-0001-4000-8000-000000000001");
    ASSERT_TRUE(waitUntil([&] { return favourite(amara) != nullptr; }));
    EXPECT_EQ(activeAs<HomepageView>()->FavouritesItems()->length(), 6);
    EXPECT_EQ(favourite(amara)->Status(), 4);

    EXPECT_TRUE(sim.command(QStringLiteral("event status ") + amara + QStringLiteral(" 3 Do not disturb")).startsWith(QStringLiteral("ok")));
    activeAs<HomepageView>()->pageScroller()->dispatchEvent(platform::Event(PullDownContainer::PULL_DOWN));
    ASSERT_TRUE(waitUntil([&] { return favourite(amara) && favourite(amara)->Status() == 3; }));
    EXPECT_EQ(favourite(amara)->PresenceName(), QStringLiteral("Do not disturb"));
    // The row that shows the colleague follows: its presence text and its picture's lamp.
    ContactRenderer* shown = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        platform::DataGroup* rows = activeAs<HomepageView>()->listFavourites();
        for (int i = 0; i < activeAs<HomepageView>()->FavouritesItems()->length() && !shown; ++i)
            if (auto* r = dynamic_cast<ContactRenderer*>(rows->rendererAt(i)); r && r->contact() == favourite(amara)) shown = r;
        return shown != nullptr;
    }));
    EXPECT_TRUE(shown->lblMessage()->text().startsWith(QStringLiteral("Do not disturb"))) << shown->lblMessage()->text().toStdString();
    ASSERT_NE(shown->imgProfilePic()->Contact(), nullptr);
    EXPECT_EQ(shown->imgProfilePic()->Contact()->Status(), 3);

    QTest::mouseClick(activeAs<HomepageView>()->pnlPresenceSummary(), Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_TRUE(waitUntil([&] { return activeAs<ChooseProfile>() && activeAs<ChooseProfile>()->listProfiles()->dataProvider(); }));
    platform::ArrayCollection* rows = activeAs<ChooseProfile>()->listProfiles()->dataProvider();
    int index = -1;
    QString id;
    for (int i = 0; i < rows->length(); ++i) {
        auto* p = qobject_cast<PresenceProfile*>(rows->getItemAt(i).value<QObject*>());
        if (p->Name() == QStringLiteral("Working from home")) index = i, id = p->Id();
    }
    ASSERT_GE(index, 0);
    platform::DataGroup* group = activeAs<ChooseProfile>()->listProfiles()->dataGroup();
    ASSERT_TRUE(waitUntil([&] { return group->rendererAt(index) != nullptr; }));
    QTest::mouseClick(group->rendererAt(index), Qt::LeftButton, {}, QPoint(40, 45));
    ASSERT_TRUE(waitUntil([&] { return activeAs<HomepageView>() && User::CurrentUser()->Presence()->Id() == id; }));
    const QString applied = sim.command(QStringLiteral("applied"));
    EXPECT_TRUE(applied.startsWith(QStringLiteral("ok profile=") + id)) << applied.toStdString();
    EXPECT_EQ(activeAs<HomepageView>()->lblPresenceName()->text(), QStringLiteral("Working from home"));
    EXPECT_TRUE(errorLines().isEmpty()) << errorLines().join('\n').toStdString();
}
