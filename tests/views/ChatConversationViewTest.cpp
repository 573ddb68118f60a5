// One conversation against the simulator: days under their headers (virtual clock), pushes,
// marking read, sending, failures, overlapping fetches and the screen made again from its model.
#include "HistoryChatFixture.h"

#include "components/Icons.h"
#include "platform/ui/DesignMetrics.h"
#include "util/Helpers.h"

#include "ChatMessageItemRenderer.h"
#include "dto/ChatConversation.h"
#include "dto/ChatMessage.h"
#include "dto/ContactSummary.h"
#include "events/ChatEvent.h"
#include "platform/ui/Button.h"
#include "platform/ui/DataGroup.h"
#include "platform/ui/List.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/StyleableTextField.h"
#include "platform/ui/TextArea.h"
#include "viewModels/ChatConversationViewData.h"
#include "views/ChatConversationView.h"
#include "views/ChatListView.h"
#include "views/HomepageView.h"
#include "views/SearchResultsView.h"

#include <QJsonArray>

namespace {

// The other user in conversation c-1: the simulator sends as this user, and messages typed there
// are addressed to it.
const QString kSam = QStringLiteral("a1b2c3d4-0000-0000-0000-000000000001");

// Reads the same resources as the screens, so the expected texts follow the active locale instead
// of being fixed English.
QString resource(const char* key) { return platform::ResourceManager::Instance().getString("resources", key); }
// Builds the date form the simulator's seed uses, with milliseconds since the epoch: one second
// after the epoch gives /Date(1000)/. The number does not depend on the time zone.
QString serverDate(const QDateTime& t) { return QStringLiteral("/Date(%1)/").arg(t.toMSecsSinceEpoch()); }

// Adds helpers that read the conversation's rows from its model and count its requests by kind, so
// the tests can compare what is shown with what was asked of the server.
class ChatConversationViewTest : public HistoryChatFixture {
protected:
    ChatConversation conversation(const QString& id) {
        return ChatConversation::FromJSON(QString::fromUtf8(ask("chat/conversation/" + id)));
    }
    // Loads the chat tab first and puts the conversation on top of it, so that Back has a list to
    // return to.
    ChatConversationView* openFromList(const QString& id) {
        main->LoadTabView(main->tabChat());
        settle();
        main->LoadView(platform::ViewClass::of<ChatConversationView>(), QVariant::fromValue(conversation(id)));
        settle();
        return activeAs<ChatConversationView>();
    }
    // Flattens the model's rows in display order. A row that is not a ChatMessage is a day header
    // and gets "# " in front, so a message reading "Today" cannot pass for a header. Without a
    // model it gives an empty list, which makes it usable in waitUntil before the first load is
    // done.
    static QStringList texts(ChatConversationView* v) {
        QStringList out;
        if (!v->viewData() || !v->viewData()->messageListData()) return out;
        for (const QVariant& row : v->viewData()->messageListData()->toList())
            out << (row.metaType() == QMetaType::fromType<ChatMessage>() ? row.value<ChatMessage>().Message : "# " + row.toString());
        return out;
    }
    // Counts messages and leaves headers out: the comparison adds 1 for a message row and 0 for a
    // header. A day with two messages has three rows but counts as 2.
    static int messages(ChatConversationView* v) {
        int n = 0;
        if (v->viewData() && v->viewData()->messageListData())
            for (const QVariant& row : v->viewData()->messageListData()->toList()) n += row.metaType() == QMetaType::fromType<ChatMessage>();
        return n;
    }
    // Counts every fetch of the conversation's messages, the first load as well as later ones that
    // ask for newer messages.
    int fetches(const QString& id) const { return requestsOf("GET", "chat/conversation/" + id + "/messages"); }
    int marks(const QString& id) const { return requestsOf("PUT", "chat/conversation/" + id + "/readmessages"); }
    void push(const QString& chatId) {
        // Clears the activation time, so that the push is handled as one reaching a running client
        // and not as the one that opened it.
        main->lastActivated = QDateTime();
        // The values of user_custom and notification are JSON texts held as strings inside the
        // outer JSON, which is why their quotes are escaped. The payload names the chat but
        // carries no message text, so the text has to come from a fetch.
        NotificationHandler::Instance().onNotification(
            QStringLiteral(R"({"data":{"user_custom":"{\"__type\":\"ChatPushNotification\",\"ChatID\":\"%1\"}","notification":"{\"alert\":\"x\"}"}})")
                .arg(chatId));
    }
    static void type(ChatConversationView* v, const QString& text) { v->txtNewMessage()->setText(text); }
};

// Fixes the clock, seeds messages of several ages and checks the headers, then moves the clock
// past midnight and checks them again. The row positions used at the end rely on the order of the
// seed.
TEST_F(ChatConversationViewTest, MessagesStandUnderTheirDaysAcrossMidnightAndAWeek) {
    const QDateTime now(QDate(2025, 3, 12), QTime(10, 0));  // local time
    platform::Clock::useVirtual(now.toMSecsSinceEpoch());
    // Starts from the usual seed and replaces its conversations alone, so the users that the
    // messages refer to are still there.
    QJsonObject seed = support::FakeQsvServer::testSeed();
    const auto message = [](const char* id, const char* from, const char* text, const QDateTime& at) {
        return QJsonObject{{"ID", id}, {"From", from}, {"Message", text}, {"SentDate", serverDate(at)}};
    };
    const QDate d = now.date();
    seed.insert("conversations", QJsonArray{QJsonObject{
                                     {"ID", "c-9"},
                                     {"OtherUserID", kSam},
                                     {"Messages", QJsonArray{message("w1", "them", "a week ago", QDateTime(d.addDays(-8), QTime(10, 0))),
                                                             message("w2", "me", "three days ago", QDateTime(d.addDays(-3), QTime(9, 0))),
                                                             message("w3", "them", "just before midnight", QDateTime(d.addDays(-1), QTime(23, 50))),
                                                             message("w4", "me", "just after midnight", QDateTime(d, QTime(0, 10))),
                                                             message("w5", "them", "this morning", QDateTime(d, QTime(9, 0)))}}}});
    // The company is swapped before the view opens, because the first load already reads from it.
    server.company() = qsvsim::Company(seed);
    server.company().setForgiving(true);
    ChatConversationView* v = openFromList("c-9");
    ASSERT_TRUE(v);
    // Five messages and four headers make nine rows: the last two messages are both from today and
    // share one header.
    ASSERT_TRUE(waitUntil([&] { return texts(v).size() == 9; }));
    // Eight days back is more than a week, so a weekday name would be ambiguous and the header is
    // a short date.
    const QString shortDate = d.addDays(-8).toString(resource("SHORT_DATE_FORMAT"));
    // The English day name serves as the resource key, and the text found under it is in the
    // application's language. Three days before 12 March 2025 is the 9th, so the key is "Sunday".
    const QString weekday = resource(QLocale(QLocale::English).dayName(d.addDays(-3).dayOfWeek()).toLatin1());
    EXPECT_EQ(texts(v), QStringList({"# " + shortDate, "a week ago", "# " + weekday, "three days ago", "# " + resource("Yesterday"),
                                     "just before midnight", "# " + resource("Today"), "just after midnight", "this morning"}));

    // Past midnight a new message comes: every header follows the new day.
    platform::Clock::setVirtualNow(QDateTime(d.addDays(1), QTime(0, 5)).toMSecsSinceEpoch());
    // Queues a ready-made reply for the message fetch. It has to be in place before the push,
    // since the push sets off the fetch, and the simulator's own data does not hold w6.
    server.enqueue("chat/conversation/c-9/messages",
                   qsvsim::Reply::json(QJsonDocument(QJsonArray{QJsonObject{{"ID", "w6"}, {"SenderID", kSam}, {"ReceiverID", userId()},
                                                                            {"Message", "a new day"},
                                                                            {"SentDate", serverDate(QDateTime(d.addDays(1), QTime(0, 3)))}}})
                                           .toJson()));
    push("c-9");
    // The nine rows gain the new message and a header for its day. The older headers change their
    // text without adding rows.
    ASSERT_TRUE(waitUntil([&] { return texts(v).size() == 11; }));
    // The 4 and the 2 are days counted from the new date, 13 March: the 9th is four days back, and
    // the 11th, "Yesterday" until now, is two days back and becomes a weekday.
    const QString weekday4 = resource(QLocale(QLocale::English).dayName(d.addDays(-3).dayOfWeek()).toLatin1());
    const QString weekday2 = resource(QLocale(QLocale::English).dayName(d.addDays(-1).dayOfWeek()).toLatin1());
    EXPECT_EQ(texts(v), QStringList({"# " + shortDate, "a week ago", "# " + weekday4, "three days ago", "# " + weekday2,
                                     "just before midnight", "# " + resource("Yesterday"), "just after midnight", "this morning",
                                     "# " + resource("Today"), "a new day"}));
    // The rows: headers alone, own messages on the right, the other user's on the left.
    platform::DataGroup* group = v->listMessages()->dataGroup();
    // Brings the first row into view and finishes the layout before the renderers are asked for.
    // Row 0 is a header, row 1 the other user's first message, row 2 the next header and row 3 the
    // first own message.
    group->ensureIndexIsVisible(0);
    group->validateNow();
    auto* header = qobject_cast<ChatMessageItemRenderer*>(group->rendererAt(0));
    auto* theirs = qobject_cast<ChatMessageItemRenderer*>(group->rendererAt(1));
    auto* mine = qobject_cast<ChatMessageItemRenderer*>(group->rendererAt(3));
    ASSERT_TRUE(header && theirs && mine);
    EXPECT_TRUE(header->showsHeader());
    EXPECT_TRUE(header->lblTimestamp().isEmpty());
    EXPECT_TRUE(mine->isOwn());
    EXPECT_FALSE(theirs->isOwn());
    EXPECT_EQ(theirs->lblTimestamp(), Helpers::formatTime(QDateTime(d.addDays(-8), QTime(10, 0))));
    // The right edge of a QRect is its last pixel inside, hence the extra 1: in a row 100 wide, a
    // box ending at 89 leaves 100 - 89 - 1 = 10 pixels free.
    EXPECT_GE(mine->width() - mine->msgBox().right() - 1, platform::DesignMetrics::px(ChatMessageItemRenderer::ROW_PADDING));
    EXPECT_GT(mine->msgBox().left(), platform::DesignMetrics::px(ChatMessageItemRenderer::SIDE_GAP));
    EXPECT_EQ(theirs->msgBox().left(), platform::DesignMetrics::px(ChatMessageItemRenderer::ROW_PADDING));
    // The clock is shared by the whole process, so later tests need the real one back.
    platform::Clock::useReal();
}

TEST_F(ChatConversationViewTest, APushForTheOpenConversationFetchesOnceMarksReadAndRefreshesTheBadges) {
    // Starts from a number that is not zero, so that a badge of 0 further down shows a refresh has
    // taken place.
    main->tabChat()->setBadge(5);
    // Someone else listening for chat pushes does not silence the open conversation.
    QObject other;
    NotificationHandler::Instance().addEventListener(QString::fromLatin1(ChatEvent::CHAT_MESSAGE), [](platform::Event&) {}, &other);
    ChatConversationView* v = openFromList("c-1");
    ASSERT_TRUE(waitUntil([&] { return messages(v) == 2; }));
    EXPECT_EQ(fetches("c-1"), 1);
    ASSERT_TRUE(waitUntil([&] { return marks("c-1") == 1; }));
    const ChatMessage last = v->viewData()->lastMessage().value();
    // Marking read reaches up to the last message shown, and the date goes back as the very string
    // the server sent, so no precision is lost in converting it.
    EXPECT_EQ(requestsTo("PUT", "chat/conversation/c-1/readmessages").last().queryValue("dateTo"), last.SentDateString);
    ASSERT_TRUE(waitUntil([&] { return server.company().unreadMessageCount() == 0; }));
    ASSERT_TRUE(waitUntil([&] { return main->tabChat()->Badge() == 0; })) << "the badges follow the server's counts";

    // A push for another conversation sends nothing; one for this conversation fetches once.
    const int before = int(server.requests().size());
    push("c-2");
    // A request that should not happen cannot be waited for, so the test gives it time to appear
    // before counting.
    drain();
    EXPECT_EQ(fetches("c-1"), 1);
    EXPECT_EQ(fetches("c-2"), 0);
    Q_UNUSED(before);
    // The message has to be on the server before the push, as the client learns its text from the
    // fetch that follows.
    ASSERT_FALSE(server.company().colleagueSends(kSam, QStringLiteral("Are you there?")).isEmpty());
    push("c-1");
    ASSERT_TRUE(waitUntil([&] { return messages(v) == 3; }));
    EXPECT_EQ(texts(v).last(), QStringLiteral("Are you there?"));
    EXPECT_EQ(fetches("c-1"), 2);
    // A dateFrom shows that the second fetch asks for newer messages instead of loading the whole
    // conversation again.
    EXPECT_FALSE(requestsTo("GET", "chat/conversation/c-1/messages").last().queryValue("dateFrom").isEmpty());
    ASSERT_TRUE(waitUntil([&] { return marks("c-1") == 2; }));

    // Fifty pushes in a row: one fetch out at a time, every message once.
    ASSERT_FALSE(server.company().colleagueSends(kSam, QStringLiteral("One more")).isEmpty());
    const int fetched = fetches("c-1");
    for (int i = 0; i < 50; ++i) push("c-1");
    ASSERT_TRUE(waitUntil([&] { return texts(v).contains("One more"); }));
    // Leaves time for any further fetches to go out and be answered, so the counts below are
    // final.
    drain(500);
    // Two are allowed: the fetch that is out, and one more for pushes that arrived while it was
    // running.
    EXPECT_LE(fetches("c-1") - fetched, 2);
    EXPECT_EQ(texts(v).count("One more"), 1);
    EXPECT_EQ(texts(v).count("Are you there?"), 1);
}

// Follows a message from the box to the server and back. The row appears from the server's copy
// and not from the text typed, which is why a failed send leaves no row behind.
TEST_F(ChatConversationViewTest, ASentMessageShowsAsTheServerEchoesItAndAFailedSendKeepsTheText) {
    ChatConversationView* v = openFromList("c-1");
    ASSERT_TRUE(waitUntil([&] { return messages(v) == 2; }));
    v->sendMessage();
    drain();
    EXPECT_EQ(requestsOf("POST", "chat/conversation/c-1/messages"), 0) << "an empty box sends nothing";

    // Mixes markup, right-to-left letters, a character that takes two UTF-16 units and a line
    // break, to see that the text passes through JSON both ways unchanged.
    const QString text = QStringLiteral("<b>not bold</b> \u05e9\u05dc\u05d5\u05dd 😀\nsecond line");
    type(v, text);
    v->sendMessage();
    // The box is emptied as soon as the message is sent, without waiting for the reply.
    EXPECT_TRUE(v->txtNewMessage()->text().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return messages(v) == 3; }));
    const auto posted = requestsTo("POST", "chat/conversation/c-1/messages");
    ASSERT_EQ(posted.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(posted.first().body).object();
    EXPECT_EQ(body.value("Message").toString(), text);
    EXPECT_EQ(body.value("SenderID").toString(), userId());
    EXPECT_EQ(body.value("ReceiverID").toString(), kSam);
    const ChatMessage echoed = v->viewData()->lastMessage().value();
    EXPECT_EQ(echoed.Message, text);
    EXPECT_NE(echoed.ID, body.value("ID").toString()) << "the server's own id";
    EXPECT_TRUE(echoed.LocalSentDate.isValid());
    // Exactly one row: the typed text is not shown a second time beside the server's copy.
    EXPECT_EQ(texts(v).count(text), 1);

    qsvsim::Fault broken;
    broken.status = 500;
    // The fault stays on until it is cleared, so the send fails with status 500 and the retry
    // below needs the clearFault first.
    server.setFault(QStringLiteral("SendChatMessage"), broken);
    type(v, QStringLiteral("keep me"));
    v->sendMessage();
    // Sending empties the box, so finding the text there again means that the failure has put it
    // back.
    ASSERT_TRUE(waitUntil([&] { return v->txtNewMessage()->text() == QStringLiteral("keep me"); }));
    // With the dimmer gone the user can reach the box and try again.
    EXPECT_EQ(v->loadingDimmer(), nullptr);
    EXPECT_EQ(texts(v).count("keep me"), 0);
    server.clearFault(QStringLiteral("SendChatMessage"));
    // Sends what is in the box without typing anew, which shows the restored text is complete
    // enough to go out.
    v->sendMessage();
    ASSERT_TRUE(waitUntil([&] { return texts(v).count("keep me") == 1; }));
}

// Checks for duplicates twice: on the model alone, with replies made by hand, and then through the
// view with a slow server.
TEST_F(ChatConversationViewTest, OverlappingRepliesAddEachMessageOnce) {
    ChatConversationViewData model;
    // Uses the id as the text and places the message some minutes after the start of today, so all
    // of them fall under a single header.
    const auto m = [](const char* id, int minute) {
        ChatMessage out;
        out.ID = QString::fromLatin1(id);
        out.Message = out.ID;
        out.LocalSentDate = platform::Clock::now().toLocalTime().date().startOfDay().addSecs(minute * 60);
        return out;
    };
    // addMessages returns the messages it really added. Two new ones give 2, then b and c give 1
    // because b is known, and a alone gives none.
    EXPECT_EQ(model.addMessages({m("a", 1), m("b", 2)}).size(), 2);
    EXPECT_EQ(model.addMessages({m("b", 2), m("c", 3)}).size(), 1) << "the second reply overlaps the first";
    EXPECT_TRUE(model.addMessages({m("a", 1)}).isEmpty());
    QStringList rows;
    for (const QVariant& r : model.messageListData()->toList())
        rows << (r.metaType() == QMetaType::fromType<ChatMessage>() ? r.value<ChatMessage>().ID : r.toString());
    EXPECT_EQ(rows, QStringList({resource("Today"), "a", "b", "c"}));

    // A push while the fetch after a send is out: the message shows once.
    ChatConversationView* v = openFromList("c-1");
    ASSERT_TRUE(waitUntil([&] { return messages(v) == 2; }));
    qsvsim::Fault slow;
    // Holds each message fetch back for 400 ms, so that the pushes below arrive while one is still
    // out. It is set after the first load, which it would otherwise slow down.
    slow.delayMs = 400;
    server.setFault(QStringLiteral("GetMessagesForConversation"), slow);
    type(v, QStringLiteral("overlap"));
    v->sendMessage();
    // The first fetch was the opening load and the second follows the send. The pushes have to
    // come after the second has started, or there would be no overlap.
    ASSERT_TRUE(waitUntil([&] { return fetches("c-1") == 2; }));
    push("c-1");
    push("c-1");
    server.clearFault(QStringLiteral("GetMessagesForConversation"));
    ASSERT_TRUE(waitUntil([&] { return texts(v).contains("overlap"); }));
    // Waits twice as long as the delay, so that a late reply adding the message again would be
    // noticed.
    drain(800);
    EXPECT_EQ(texts(v).count("overlap"), 1);
}

TEST_F(ChatConversationViewTest, MadeAgainFromItsModelItAsksOnlyForWhatIsNewerAndBackGoesWhereItCameFrom) {
    ChatConversationView* v = openFromList("c-1");
    ASSERT_TRUE(waitUntil([&] { return messages(v) == 2; }));
    // Rows and date are copied before the screen is covered, since v is not to be used once the
    // view has been made again.
    const QStringList before = texts(v);
    const QString lastSent = v->viewData()->lastMessage()->SentDateString;
    // Another view on top takes the conversation's screen away. Popping it makes the screen again,
    // so the test looks it up anew through activeAs.
    main->LoadView(platform::ViewClass::of<SearchResultsView>(), {}, 0);
    settle();
    main->PopViewFromTab(main->tabChat(), {}, 0);
    settle();
    auto* again = activeAs<ChatConversationView>();
    ASSERT_TRUE(again);
    EXPECT_EQ(texts(again), before) << "rows and headers kept";
    ASSERT_TRUE(waitUntil([&] { return fetches("c-1") == 2; }));
    // The kept model supplies the starting point: the date of its last message becomes dateFrom,
    // so the messages already held need not be loaded again.
    EXPECT_EQ(requestsTo("GET", "chat/conversation/c-1/messages").last().queryValue("dateFrom"), lastSent);
    again->btnBack()->click();
    settle();
    EXPECT_TRUE(activeIs<ChatListView>()) << "opened from the list, Back pops it";

    // Opened by a push from the homepage: Back returns there.
    main->LoadTabView(main->tabHomepage());
    settle();
    // Here the view gets a bare conversation id, as from a push, and has to find the name and the
    // messages itself.
    main->LoadTabView(main->tabChat(), platform::ViewClass::of<ChatConversationView>(), QStringLiteral("c-2"));
    settle();
    auto* pushed = activeAs<ChatConversationView>();
    ASSERT_TRUE(pushed);
    // Two rows: one day header and one message.
    ASSERT_TRUE(waitUntil([&] { return texts(pushed).size() == 2; }));
    EXPECT_EQ(pushed->title(), QStringLiteral("Jo Other"));
    pushed->btnBack()->click();
    settle();
    // Back leads to the tab the user came from and not to the chat list, although the conversation
    // is in the chat tab.
    EXPECT_EQ(selected(), Main::TAB_HOMEPAGE);
}

TEST_F(ChatConversationViewTest, OpenedForAContactItShowsTheNameAtOnceAndFindsTheConversation) {
    // Passed to the view by address, so it is declared at the top of the test and outlives the
    // checks that use the view.
    ContactSummary contact;
    contact.setID(QStringLiteral("a1b2c3d4-0000-0000-0000-000000000002"));
    // Differs from the server's "Jo Other" on purpose: the title then tells whether it comes from
    // the contact or from the loaded conversation.
    contact.setName(QStringLiteral("Jo (from the card)"));
    main->LoadTabView(main->tabChat(), platform::ViewClass::of<ChatConversationView>(), QVariant::fromValue(&contact), 0,
                      main->tabContacts());
    settle();
    auto* v = activeAs<ChatConversationView>();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->title(), QStringLiteral("Jo (from the card)"));
    EXPECT_TRUE(v->txtNewMessage()->textDisplay()->hasFocus());
    ASSERT_TRUE(waitUntil([&] { return texts(v).size() == 2; }));
    EXPECT_EQ(v->title(), QStringLiteral("Jo Other"));
    EXPECT_TRUE(v->txtNewMessage()->textDisplay()->hasFocus()) << "the box keeps the focus while the conversation loads";
    EXPECT_EQ(v->viewData()->conversation()->ID, QStringLiteral("c-2"));
    // A contact carries no conversation id, so the conversation is looked up by the other user's
    // id.
    EXPECT_EQ(requestsTo("GET", "chat/conversation/id").first().queryValue("otherUserID"), contact.ID());
}

TEST_F(ChatConversationViewTest, LongAndHostileMessagesKeepTheLayout) {
    ChatConversationView* v = openFromList("c-1");
    ASSERT_TRUE(waitUntil([&] { return messages(v) == 2; }));
    // Ten thousand characters without a space give no word boundary to wrap at. The words below
    // come to the same length (2000 times 5) but can be wrapped between words.
    const QString huge = QString(10000, QLatin1Char('x'));
    const QString words = QStringLiteral("word ").repeated(2000);
    for (const QString& t : {huge, words, QStringLiteral("<script>alert(1)</script>"), QStringLiteral("\u202e\u05d0\u05d1\u05d2 abc")})
        ASSERT_FALSE(server.company().colleagueSends(kSam, t).isEmpty());
    // A single push is enough for all four messages, because the fetch brings everything newer:
    // two seeded and four new make six.
    push("c-1");
    ASSERT_TRUE(waitUntil([&] { return messages(v) == 6; }));
    platform::DataGroup* group = v->listMessages()->dataGroup();
    // Goes through every row, scrolling each into view first so that it has a renderer to measure.
    // Headers have no message box and are skipped.
    for (int i = 0; i < texts(v).size(); ++i) {
        group->ensureIndexIsVisible(i);
        group->validateNow();
        auto* r = qobject_cast<ChatMessageItemRenderer*>(group->rendererAt(i));
        ASSERT_TRUE(r) << i;
        if (!r->showsMessage()) continue;
        EXPECT_LE(r->msgBox().right(), r->width()) << i;
        EXPECT_GE(r->msgBox().left(), 0) << i;
        EXPECT_LE(r->msgBox().bottom(), r->height()) << i;
    }
    // Paints the whole view with these messages in it. The picture is not compared with anything.
    v->grab();
}

} // namespace
