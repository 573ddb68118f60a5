// The history tab against the simulator: pages, filters, pull-down, calling back, the card, the
// last-seen record, and the model kept across the screen's re-creation and a restart.
#include "HistoryChatFixture.h"

#include "CallSummaryItemRenderer.h"
#include "Telephony.h"
#include "components/PullDownList.h"
#include "dto/CallSummary.h"
#include "dto/ContactNumber.h"
#include "dto/ContactSummary.h"
#include "enums/DiallingModes.h"
#include "platform/net/UrlOpener.h"
#include "platform/storage/ApplicationStore.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/BusyIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ButtonBar.h"
#include "platform/ui/IndexChangeEvent.h"
#include "platform/ui/Label.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/DataGroup.h"
#include "platform/ui/List.h"
#include "platform/ui/Scroller.h"
#include "support/RecordingSoftphone.h"
#include "support/StubSipHandler.h"
#include "viewModels/CallHistoryViewData.h"
#include "views/CallHistoryView.h"
#include "views/ContactDetailsView.h"
#include "views/HomepageView.h"

#include <QLineEdit>

namespace {

// The tests read the list through the screen's model. loaded() counts every record fetched so far
// and rows() what the filters leave of them, so paging tests wait on the first and filter tests
// check the second.
class CallHistoryViewTest : public HistoryChatFixture {
protected:
    // With 122 calls in all, pages of 50 come out as 50, 50 and 22, and the page counts in the
    // tests below depend on that total.
    void SetUp() override {
        HistoryChatFixture::SetUp();
        // 2 seeded calls and 120 older ones: three pages, the last short.
        server.company().addGeneratedHistory(120);
    }
    // The reply for page 1 may still be on its way when this returns, so callers wait on loaded()
    // before they read rows. The pointer is good only until the tab is left; a test that comes
    // back to the tab must call open() again.
    CallHistoryView* open() {
        main->LoadTabView(main->tabHistory());
        settle();
        return activeAs<CallHistoryView>();
    }
    static int rows(CallHistoryView* v) { return v->viewData()->history()->length(); }
    static int loaded(CallHistoryView* v) { return int(v->viewData()->historyItems().size()); }
    // The index counts rows after filtering. It matches the server's order only while no type or
    // text filter is set.
    static CallSummary* rowAt(CallHistoryView* v, int i) {
        return qobject_cast<CallSummary*>(v->viewData()->history()->getItemAt(i).value<QObject*>());
    }
    // Sends the list's own event directly, without the scroll or the wait at the end of the list.
    // The request is asynchronous, so callers wait for its effect.
    void nextPage(CallHistoryView* v) { v->listHistory()->dispatchEvent(platform::Event(PullDownList::FETCH_NEXT_PAGE)); }
    // The count runs on through a test, so it is compared with a value taken just before the
    // action, or with the exact number of pages asked for so far.
    int historyRequests() const { return requestsOf(QStringLiteral("GET"), QStringLiteral("/callhistory")); }
    // The whole history as the server has it, newest first.
    QList<QJsonObject> serverHistory() {
        QList<QJsonObject> all;
        // The loop has no count to go by and stops at the first empty page: 122 records fill pages
        // 1 to 3, and page 4 ends it. A reply that does not parse also gives an empty array and
        // ends it.
        for (int page = 1;; ++page) {
            const QJsonArray a = QJsonDocument::fromJson(ask(QStringLiteral("user/%1/callhistory").arg(userId()),
                                                             {{"recIDFrom", "0"}, {"page", QString::number(page)}, {"pageSize", "50"}}))
                                     .array();
            if (a.isEmpty()) break;
            for (const QJsonValue& v : a) all << v.toObject();
        }
        return all;
    }
};

TEST_F(CallHistoryViewTest, FirstPageThenNextPagesToTheEndThenAPullDownShowsPageOneAgain) {
    CallHistoryView* v = open();
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->biHistory()->isVisible()) << "nothing stored: the busy indicator shows until page 1";
    ASSERT_TRUE(waitUntil([&] { return loaded(v) == 50; })) << traffic();
    EXPECT_FALSE(v->biHistory()->isVisible());
    EXPECT_EQ(v->viewData()->pageNumber(), 1);
    const QList<QJsonObject> all = serverHistory();
    // The size is asserted because the loop further down indexes all 122 records.
    ASSERT_EQ(all.size(), 122);
    EXPECT_EQ(rowAt(v, 0)->RecID(), all.first().value("RecID").toDouble()) << "newest first";
    EXPECT_TRUE(rowAt(v, 0)->StartTime().isValid());
    // first() is the screen's own request, since it went out before serverHistory() asked for the
    // same pages.
    EXPECT_EQ(requestsTo("GET", "/callhistory").first().target,
              QStringLiteral("user/%1/callhistory?recIDFrom=0&page=1&pageSize=50").arg(userId()));

    // The card's cache entry: page 1, 50 records of its own.
    const QVariantList cached = Cache::Instance().Get(Cache::KEY_CALL_HISTORY).toList();
    ASSERT_EQ(cached.size(), 50);
    // The records are compared by RecID and not by pointer, because the cache holds separate
    // objects.
    EXPECT_EQ(qobject_cast<CallSummary*>(cached.first().value<QObject*>())->RecID(), rowAt(v, 0)->RecID());

    // Scrolling to the end asks for page 2 (the list waits half a second at the end).
    platform::DataGroup* group = v->listHistory()->lbItems()->dataGroup();
    // The layout is brought up to date first, so contentHeight covers the 50 new rows. Content
    // height less the visible height is then the scroll position of the very end.
    group->validateNow();
    v->listHistory()->lbItems()->scroller()->scrollTo(group->contentHeight() - group->height());
    ASSERT_TRUE(waitUntil([&] { return loaded(v) == 100; }));
    EXPECT_EQ(v->viewData()->pageNumber(), 2);
    nextPage(v);
    ASSERT_TRUE(waitUntil([&] { return loaded(v) == 122; }));
    EXPECT_EQ(v->viewData()->pageNumber(), 3);
    // Checks the whole order, so a record lost or doubled where two pages meet, at rows 49 and 50
    // or 99 and 100, shows up with its index.
    for (int i = 0; i < 122; ++i) ASSERT_EQ(rowAt(v, i)->RecID(), all.at(i).value("RecID").toDouble()) << i;
    // Past the end: the empty page changes nothing, and the next try asks for the same page.
    const int before = historyRequests();
    nextPage(v);
    // The size stays at 122 here, so it cannot show that the reply came. The test waits for the
    // request and then drains, which gives the empty page time to land before the checks.
    ASSERT_TRUE(waitUntil([&] { return historyRequests() == before + 1; }));
    drain();
    EXPECT_EQ(v->viewData()->pageNumber(), 3);
    EXPECT_EQ(loaded(v), 122);
    nextPage(v);
    ASSERT_TRUE(waitUntil([&] { return historyRequests() == before + 2; }));
    // Had the empty page moved the page number on to 4, this request would ask for page 5.
    EXPECT_TRUE(requestsTo("GET", "/callhistory").last().target.contains("page=4"));
    EXPECT_EQ(Cache::Instance().Get(Cache::KEY_CALL_HISTORY).toList().size(), 50) << "only page 1 is cached";

    // A position other than 0 is set so that the reset by the pull-down can be seen. The reset is
    // checked with no wait, as it happens while the event is handled and not when page 1 arrives.
    v->viewData()->setScrollY(500);
    v->listHistory()->dispatchEvent(platform::Event(PullDownList::DATA_REFRESH));
    EXPECT_EQ(v->viewData()->scrollY(), 0);
    // Going from 122 to 50 shows that page 1 replaced the list; appended, it would make 172.
    ASSERT_TRUE(waitUntil([&] { return loaded(v) == 50; }));
    EXPECT_EQ(v->viewData()->pageNumber(), 1);
}

TEST_F(CallHistoryViewTest, APageAskedForBeforeAPullDownIsDroppedWhenItComesAfterIt) {
    CallHistoryView* v = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(v) == 50; }));
    qsvsim::Fault slow;
    slow.delayMs = 700;
    server.setFault(QStringLiteral("GetCallHistory"), slow);
    nextPage(v);
    // The request for page 2 must have reached the server before the fault is cleared, so that it
    // alone is held for 700 ms. The reload sent next is answered at once and overtakes it.
    ASSERT_TRUE(waitUntil([&] { return historyRequests() == 2; }));
    server.clearFault(QStringLiteral("GetCallHistory"));
    v->listHistory()->dispatchEvent(platform::Event(PullDownList::DATA_REFRESH));
    ASSERT_TRUE(waitUntil([&] { return historyRequests() == 3; }));
    // Longer than the 700 ms delay, so the late page 2 has arrived by the time of the checks.
    // Appended, it would make 100 rows.
    drain(1200);
    EXPECT_EQ(loaded(v), 50) << "page 2 of the old list is not appended to the new one";
    EXPECT_EQ(v->viewData()->pageNumber(), 1);
}

TEST_F(CallHistoryViewTest, EachCallTypeAndTheTextNarrowTheListAsTyped) {
    CallHistoryView* v = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(v) == 50; }));
    // The expected counts come from the unfiltered records, which stay the same while the filters
    // change. The pointers belong to the model and hold only as long as no page is loaded.
    QList<CallSummary*> records;
    for (const QVariant& item : v->viewData()->historyItems()) records << qobject_cast<CallSummary*>(item.value<QObject*>());
    const auto count = [&](const std::function<bool(CallSummary*)>& keep) {
        return int(std::count_if(records.begin(), records.end(), keep));
    };
    const int missed = count([](CallSummary* c) { return c->IsMissedCall(); });
    const int outgoing = count([](CallSummary* c) { return c->IsOutgoing(); });
    // Without at least one call of each kind, the comparisons below could pass on zero rows.
    ASSERT_GT(missed, 0);
    ASSERT_GT(outgoing, 0);
    ASSERT_GT(count([](CallSummary* c) { return c->IsOutgoing() && c->TalkSeconds() == 0; }), 0) << "an unanswered outgoing call";
    // Type 3 expects everything that is not outgoing, missed calls included, so a missed call
    // counts under both 1 and 3. With 20 outgoing calls among the 50, type 2 shows 20 rows and
    // type 3 shows 30.
    const struct {
        int type;
        int expected;
    } types[] = {{0, 50}, {1, missed}, {2, outgoing}, {3, 50 - outgoing}};
    for (const auto& t : types) {
        v->bbCallType()->setSelectedIndex(t.type);
        // The event follows the new index, so the handler finds the bar already changed. The rows
        // are narrowed by the time it returns, hence no wait before the count.
        v->bbCallType()->dispatchEvent(platform::IndexChangeEvent(platform::IndexChangeEvent::CHANGE, 0, t.type));
        EXPECT_EQ(rows(v), t.expected) << t.type;
    }
    // Missed and incoming: only missed rows in red, only non-outgoing rows under incoming.
    for (int i = 0; i < rows(v); ++i) EXPECT_FALSE(rowAt(v, i)->IsOutgoing());

    // Back to all types, so that the texts below are matched against all 50 records and not just
    // the incoming ones.
    v->bbCallType()->setSelectedIndex(0);
    v->bbCallType()->dispatchEvent(platform::IndexChangeEvent(platform::IndexChangeEvent::CHANGE, 3, 0));
    // Each entry pairs a text with the rule that its matches must follow: the case of letters is
    // ignored, names and displayed numbers are both searched, and spaces count as typed.
    const struct {
        const char* text;
        std::function<bool(CallSummary*)> keep;
    } texts[] = {
        {"AMARA", [](CallSummary* c) { return c->Name().toLower().contains("amara"); }},
        {"900", [](CallSummary* c) { return c->DisplayNumber().contains("900") || c->Name().contains("900"); }},
        {"07700 900", [](CallSummary* c) { return c->DisplayNumber().contains("07700 900"); }},
        {"07700900", [](CallSummary* c) { return c->DisplayNumber().contains("07700900"); }},
        {"nobody at all", [](CallSummary*) { return false; }},
    };
    for (const auto& t : texts) {
        // setText replaces the previous text, so each count stands for one text alone.
        v->txtFilter()->setText(QString::fromUtf8(t.text));
        EXPECT_EQ(rows(v), count(t.keep)) << t.text;
    }
    // These two make sure the pair of phone texts tells something: the number with its space
    // matches some rows, the same digits without it match none.
    EXPECT_GT(count(texts[2].keep), 0);
    EXPECT_EQ(count(texts[3].keep), 0) << "spaces are not normalised";
}

TEST_F(CallHistoryViewTest, ARowCallsBackInEachDiallingModeAndOpensTheCard) {
    support::StubSipHandler sip;
    sip.connected = sip.ready = true;
    support::RecordingSoftphone softphone;
    // Only a pointer is stored here. The handler is declared before the softphone and is therefore
    // destroyed after it.
    softphone.handler = &sip;
    // The list of opened addresses is static and outlives a test, so entries from earlier ones are
    // removed first.
    platform::net::UrlOpener::clearOpened();
    CallHistoryView* v = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(v) == 50; }));
    v->listHistory()->lbItems()->dataGroup()->validateNow();
    // A colleague's row, and an outside party's.
    int colleague = -1, outside = -1;
    for (int i = 0; i < rows(v); ++i) {
        CallSummary* c = rowAt(v, i);
        if (colleague < 0 && !c->UserID().isEmpty()) colleague = i;
        // The length test passes over short numbers such as a four-digit extension, so the row
        // chosen is an outside line.
        if (outside < 0 && c->UserID().isEmpty() && c->StoreNumber().size() > 7) outside = i;
    }
    ASSERT_GE(colleague, 0);
    ASSERT_GE(outside, 0);
    // A renderer outside the list, given its row by setData, so that both rows can be tried in
    // each mode whatever the list has laid out.
    CallSummaryItemRenderer row;
    Preferences& p = Preferences::GetCurrentPreferences(QStringLiteral("test"));
    // The server's own record of the colleague supplies the expected number. The button must dial
    // that person's primary device, which need not be the number stored with the call.
    std::unique_ptr<User> party(User::FromJSON(QString::fromUtf8(ask("user/" + rowAt(v, colleague)->UserID(), {{"expand", "Numbers"}}))));
    const QString desk = party->PrimaryDevice();
    ASSERT_FALSE(desk.isEmpty());

    for (int mode : {DiallingModes::Linkaro, DiallingModes::DeskPhone, DiallingModes::SoftPhone, DiallingModes::LocalDevice}) {
        SCOPED_TRACE(mode);
        p.DiallingMode = mode;
        for (int which : {colleague, outside}) {
            const QString expected = which == colleague ? desk : rowAt(v, which)->StoreNumber();
            // Both counts are taken before the tap. A colleague costs one user request to find the
            // device, while an outside party is dialled from the record with no such request.
            const int users = requestsOf("GET", "user/" + rowAt(v, colleague)->UserID());
            const int calls = requestsOf("PUT", "linkaro/call");
            row.setData(QVariant::fromValue<QObject*>(rowAt(v, which)));
            row.btnInfo()->click();
            if (which == colleague) ASSERT_TRUE(waitUntil([&] { return requestsOf("GET", "user/" + rowAt(v, colleague)->UserID()) == users + 1; }));
            else EXPECT_EQ(requestsOf("GET", "user/" + rowAt(v, colleague)->UserID()), users);
            switch (mode) {
            case DiallingModes::Linkaro:
            case DiallingModes::DeskPhone:
                ASSERT_TRUE(waitUntil([&] { return requestsOf("PUT", "linkaro/call") == calls + 1; }));
                EXPECT_EQ(requestsTo("PUT", "linkaro/call").last().queryValue("number"), expected);
                break;
            case DiallingModes::SoftPhone:
                ASSERT_TRUE(waitUntil([&] { return !softphone.calls.empty() && softphone.calls.back().number == expected; }));
                EXPECT_EQ(softphone.calls.back().contactName, rowAt(v, which)->Name());
                // Emptied so that the next row's wait is met by its own call and not by this one.
                softphone.calls.clear();
                break;
            default:
                ASSERT_TRUE(waitUntil([&] { return !platform::net::UrlOpener::opened().isEmpty(); }));
                EXPECT_TRUE(platform::net::UrlOpener::opened().last().toString().contains(expected));
                // The wait above asks only for a list that is not empty, so an address left over
                // from this row would end the next row's wait at once.
                platform::net::UrlOpener::clearOpened();
                break;
            }
        }
    }

    // A tap on a row opens the card on the contacts tab, which returns to the history.
    ASSERT_TRUE(v->listHistory()->lbItems()->dataGroup()->rendererAt(colleague));
    auto* shown = qobject_cast<CallSummaryItemRenderer*>(v->listHistory()->lbItems()->dataGroup()->rendererAt(colleague));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->imgCallType()->isVisible(), true);
    // Copied now because opening the card leaves the history tab; v, shown and the records must
    // not be touched after that.
    const QString id = rowAt(v, colleague)->UserID(), name = rowAt(v, colleague)->Name(), number = rowAt(v, colleague)->StoreNumber();
    // The history tab's screens go once the tab is left.
    shown->openContactCard();
    settle();
    EXPECT_EQ(selected(), Main::TAB_CONTACTS);
    ASSERT_TRUE(activeIs<ContactDetailsView>());
    auto* contact = qobject_cast<ContactSummary*>(active()->data().value<QObject*>());
    ASSERT_TRUE(contact);
    EXPECT_EQ(contact->ID(), id);
    EXPECT_EQ(contact->Type(), 6);
    EXPECT_EQ(contact->Name(), name);
    // The card carries just the number stored in the call, not the colleague's full set of
    // numbers.
    ASSERT_EQ(contact->Numbers().size(), 1);
    EXPECT_EQ(contact->Numbers().first()->Number(), number);
    EXPECT_EQ(Main::tabOf(active()->navigationContext()), main->tabHistory());
}

TEST_F(CallHistoryViewTest, ARecordWithoutNameOrUserOpensAnUnknownCardWithoutId) {
    // Queued before open(), because opening the tab sends the request that takes this reply. The
    // single row then shows that it was used in place of the seeded calls.
    server.enqueue(QStringLiteral("user/%1/callhistory").arg(userId()),
                   qsvsim::Reply::json(R"([{"RecID":9,"Name":"","Number":"","DisplayNumber":"","UserID":"00000000-0000-0000-0000-000000000000","TalkSeconds":0,"IsOutgoing":false}])"));
    CallHistoryView* v = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(v) == 1; }));
    v->listHistory()->lbItems()->dataGroup()->validateNow();
    auto* row = qobject_cast<CallSummaryItemRenderer*>(v->listHistory()->lbItems()->dataGroup()->rendererAt(0));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->nameLabel()->text(), platform::ResourceManager::Instance().getString("resources", "Unknown"));
    EXPECT_TRUE(row->nameLabel()->styleName().contains("error")) << "a missed call is marked";
    row->openContactCard();
    settle();
    auto* contact = qobject_cast<ContactSummary*>(active()->data().value<QObject*>());
    ASSERT_TRUE(contact);
    EXPECT_TRUE(contact->ID().isEmpty());
    // A record with a user gave type 6 in the test above; one without gives 0.
    EXPECT_EQ(contact->Type(), 0);
    EXPECT_EQ(contact->Name(), platform::ResourceManager::Instance().getString("resources", "Unknown"));
}

TEST_F(CallHistoryViewTest, LeavingTheTabSendsTheNewestRecordWhateverTheFilterAndClearsTheBadge) {
    const int seededMissed = server.company().missedCallCount();
    // The user's count and the tab's badge are set separately, since leaving the tab must clear
    // both.
    User::CurrentUser()->setMissedCallCount(3);
    main->tabHistory()->setBadge(3);
    CallHistoryView* v = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(v) == 50; }));
    v->bbCallType()->setSelectedIndex(2);
    v->txtFilter()->setText(QStringLiteral("zzz"));
    // Taken from the unfiltered records, as the filters just set may hide the newest call, and
    // read before the tab is left because the screen goes with it.
    const double newest = qobject_cast<CallSummary*>(v->viewData()->historyItems().first().value<QObject*>())->RecID();
    main->LoadTabView(main->tabHomepage());
    settle();
    ASSERT_TRUE(waitUntil([&] { return requestsOf("PUT", "user/" + userId()) > 0; }));
    const auto put = requestsTo("PUT", "user/" + userId()).last();
    // Fixed notation with no decimals keeps the whole id. The default format has six significant
    // digits and would turn 1234567 into 1.23457e+06.
    EXPECT_EQ(put.queryValue("lastSeenRecID"), QString::number(newest, 'f', 0));
    EXPECT_EQ(User::CurrentUser()->MissedCallCount(), 0);
    EXPECT_EQ(main->tabHistory()->Badge(), 0);
    EXPECT_EQ(server.company().missedCallCount(), 0) << "seeded " << seededMissed;
}

TEST_F(CallHistoryViewTest, TheModelSurvivesTheScreensRecreationAndARestart) {
    CallHistoryView* v = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(v) == 50; }));
    nextPage(v);
    ASSERT_TRUE(waitUntil([&] { return loaded(v) == 100; }));
    v->listHistory()->setScrollY(400);
    // The position is read back because the list may limit what it was given, and a value above 0
    // is needed for the later comparisons to mean anything.
    const int scrolled = v->listHistory()->scrollY();
    ASSERT_GT(scrolled, 0);
    main->LoadTabView(main->tabHomepage());
    settle();
    {
        const QVariant stored = main->persistenceManager().getProperty(CallHistoryView::STORE_KEY);
        // The test owns the model it reads back, and the block ends its life before the
        // application is torn down.
        std::unique_ptr<CallHistoryViewData> model(qobject_cast<CallHistoryViewData*>(stored.value<QObject*>()));
        ASSERT_TRUE(model);
        EXPECT_EQ(model->pageNumber(), 2);
        EXPECT_EQ(model->scrollY(), scrolled);
        ASSERT_EQ(model->historyItems().size(), 100);
        auto* first = qobject_cast<CallSummary*>(model->historyItems().first().value<QObject*>());
        EXPECT_FALSE(first->StartTime().isValid()) << "the start time is not stored";
        EXPECT_FALSE(first->Name().isEmpty());
    }

    // A restart: a new application reads the stored rows at once, then page 1 replaces them.
    main.reset();
    settle();
    WCF::resetInstance();
    main = std::make_unique<Main>();
    main->show();
    ConnectionHooks::install(*main);
    signIn();
    qsvsim::Fault slow;
    slow.delayMs = 500;
    // The delay must be in place before open(), or page 1 could replace the stored rows before
    // they are checked.
    server.setFault(QStringLiteral("GetCallHistory"), slow);
    v = open();
    ASSERT_TRUE(v);
    EXPECT_EQ(loaded(v), 100) << "the stored rows show before the server answers";
    EXPECT_FALSE(v->biHistory()->isVisible());
    EXPECT_FALSE(rowAt(v, 0)->StartTime().isValid());
    // Stored rows number 100 and page 1 has 50, so the change in size marks the moment the reply
    // takes over. Valid start times confirm that the rows are the server's.
    ASSERT_TRUE(waitUntil([&] { return loaded(v) == 50; }));
    EXPECT_TRUE(rowAt(v, 0)->StartTime().isValid());
    // Unlike a pull-down, which goes back to the top, this reload keeps the stored scroll
    // position.
    ASSERT_TRUE(waitUntil([&] { return v->listHistory()->scrollY() == scrolled; }));
}

TEST_F(CallHistoryViewTest, BadPagesNeitherCrashNorLeaveHalfAList) {
    const QString path = QStringLiteral("user/%1/callhistory").arg(userId());
    // Text that is not a JSON array gives no rows, while an array gives one row for each element,
    // even a number, a string or null: the fifth case has three such elements and expects 3.
    const struct {
        const char* reply;
        int rows;
    } cases[] = {
        {"", 50},  // an empty text leaves the rows
        {"[]", 0},
        {"not json", 0},
        {"{\"RecID\":1}", 0},
        {"[1, \"x\", null]", 3},
        {"[{\"Name\":null,\"Number\":null,\"StartTime\":\"/Date(99999999999999+0000)/\"},{\"StartTime\":\"garbage\"},{}]", 3},
    };
    CallHistoryView* v = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(v) == 50; }));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // Queued before the pull-down, so that its request is the one to take the bad reply.
        server.enqueue(path, qsvsim::Reply::json(QByteArray(c.reply)));
        const int before = historyRequests();
        v->listHistory()->dispatchEvent(platform::Event(PullDownList::DATA_REFRESH));
        ASSERT_TRUE(waitUntil([&] { return historyRequests() == before + 1; })) << traffic();
        drain();
        EXPECT_EQ(loaded(v), c.rows);
        // Laying out and painting the rows runs the renderers over the odd records, where missing
        // names or unreadable dates would do their harm.
        v->listHistory()->lbItems()->dataGroup()->validateNow();
        v->grab();
        // Back to a good list for the next case. The list may hold 50 rows already (an empty
        // reply leaves them), so the reload is known by its request, and it lands before the
        // next bad reply is queued: a reload still on its way would take that reply.
        const int restoring = historyRequests();
        v->listHistory()->dispatchEvent(platform::Event(PullDownList::DATA_REFRESH));
        ASSERT_TRUE(waitUntil([&] { return historyRequests() == restoring + 1; }));
        drain();
        // Each case must start from 50 rows, so a reload that failed stops the test here.
        ASSERT_EQ(loaded(v), 50);
    }
}

} // namespace
