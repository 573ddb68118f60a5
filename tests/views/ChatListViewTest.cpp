// The chat tab's list against the simulator: loading, reloading on a push while it is shown,
// opening a conversation, hiding one after confirmation, and the row's swipe.
#include "HistoryChatFixture.h"

#include "components/Icons.h"
#include "platform/ui/DesignMetrics.h"
#include "util/Helpers.h"

#include "ChatConversationItemRenderer.h"
#include "components/ListItemCommandEvent.h"
#include "components/PullDownList.h"
#include "dto/ChatConversation.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/Button.h"
#include "platform/ui/DataGroup.h"
#include "platform/ui/Label.h"
#include "platform/ui/List.h"
#include "platform/ui/ResourceManager.h"
#include "views/ChatConversationView.h"
#include "views/ChatListView.h"
#include "views/ConfirmationPopup.h"
#include "support/ScreenActions.h"

#include <QMouseEvent>

namespace {

using support::openPopup;

// The unnamed namespace keeps this apart from the helper of the same name in other test files.
QString resource(const char* key) { return platform::ResourceManager::Instance().getString("resources", key); }

// Adds helpers that open the list, reach its rows and count its loads. The tests compare the rows
// with the requests, as the list changes on the server's replies.
class ChatListViewTest : public HistoryChatFixture {
protected:
    ChatListView* open() {
        main->LoadTabView(main->tabChat());
        settle();
        return activeAs<ChatListView>();
    }
    // requestsOf counts paths by their beginning, so the plain path also takes in requests for
    // single conversations. Subtracting those leaves the list's own: one list load and three
    // message fetches give 4 - 3 = 1.
    int listRequests() const { return requestsOf("GET", "chat/conversation") - requestsOf("GET", "chat/conversation/"); }
    // Finishes the pending layout first, so that the renderer belongs to the rows as they are now.
    // Gives null if the row has no renderer of this type.
    static ChatConversationItemRenderer* row(ChatListView* v, int i) {
        v->chatList()->lbItems()->dataGroup()->validateNow();
        return qobject_cast<ChatConversationItemRenderer*>(v->chatList()->lbItems()->dataGroup()->rendererAt(i));
    }
    static QStringList ids(ChatListView* v) {
        QStringList out;
        for (const QVariant& c : v->chatListData()->toList()) out << c.value<ChatConversation>().ID;
        return out;
    }
    void push(const QString& chatId) {
        main->lastActivated = QDateTime();  // a push to the running client, not one that started it
        // The inner objects are JSON texts stored as strings, so their quotes are escaped once
        // more. %1 takes the chat's id.
        NotificationHandler::Instance().onNotification(
            QStringLiteral(R"({"data":{"user_custom":"{\"__type\":\"ChatPushNotification\",\"ChatID\":\"%1\"}","notification":"{\"alert\":\"x\"}"}})")
                .arg(chatId));
    }
};

TEST_F(ChatListViewTest, ShowsTheConversationsWithTheirUnreadMarksAndLastTimes) {
    ChatListView* v = open();
    ASSERT_TRUE(v);
    ASSERT_TRUE(waitUntil([&] { return v->chatListData()->length() == 2; }));
    EXPECT_EQ(listRequests(), 1);
    EXPECT_FALSE(v->lblMessage()->isVisible());
    ChatConversationItemRenderer* first = row(v, 0);
    ChatConversationItemRenderer* second = row(v, 1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->nameLabel()->text(), QStringLiteral("Sam Sample"));
    EXPECT_EQ(first->messageLabel()->text(), QStringLiteral("See you at ten"));
    EXPECT_EQ(first->iconUnreadIndicator()->source(), Icons::Unread_20) << "one unread message";
    EXPECT_TRUE(second->iconUnreadIndicator()->source().isEmpty());
    // The seeded message is years old, so the row shows a date and not a time of day.
    EXPECT_EQ(first->timeLabel()->text(), QDate(2015, 1, 1).toString(resource("SHORT_DATE_FORMAT")));
    EXPECT_EQ(first->height(), platform::DesignMetrics::px(ChatConversationItemRenderer::ROW_HEIGHT));

    // The times by age: today's as the time alone, then yesterday, a weekday, a short date.
    const QDateTime now = platform::Clock::now().toLocalTime();
    // Counting back from noon keeps each result on the intended day, even when a change to or from
    // summer time lies between.
    const QDateTime midday(now.date(), QTime(12, 0));
    ChatConversation c;
    c.OtherUserName = QStringLiteral("x");
    // A renderer of its own, outside the list, so that any date can be tried without changing the
    // server's data.
    ChatConversationItemRenderer probe;
    // Pairs each date with the text expected for it. The last entry is an invalid date, which has
    // to give an empty label.
    const struct {
        QDateTime at;
        QString text;
    } times[] = {
        {now.date().startOfDay().addSecs(60), Helpers::formatTime(now.date().startOfDay().addSecs(60))},
        {midday.addDays(-1), resource("Yesterday")},
        {midday.addDays(-3), resource(QLocale(QLocale::English).dayName(midday.addDays(-3).date().dayOfWeek()).toLatin1())},
        {midday.addDays(-30), midday.addDays(-30).date().toString(resource("SHORT_DATE_FORMAT"))},
        {QDateTime(), QString()},
    };
    for (const auto& t : times) {
        c.LastMessageSent = t.at;
        // The same renderer is used for all entries, so each one must replace the text before it.
        // The invalid date comes after a short date and has to clear it.
        probe.setData(QVariant::fromValue(c));
        EXPECT_EQ(probe.timeLabel()->text(), t.text) << t.at.toString().toStdString();
    }
    // Data of another type must empty the row: the name "x" from the loop would otherwise still be
    // there.
    probe.setData(QVariant(QStringLiteral("not a conversation")));
    EXPECT_TRUE(probe.nameLabel()->text().isEmpty());
}

TEST_F(ChatListViewTest, AnEmptyListSaysSoAndAnEmptyReplyKeepsTheRows) {
    ChatListView* v = open();
    ASSERT_TRUE(waitUntil([&] { return v->chatListData()->length() == 2; }));
    // An empty body is not the same as an empty list. With no content the rows stay as they were,
    // while the "[]" further down says there are no conversations and clears them.
    server.enqueue(QStringLiteral("chat/conversation"), qsvsim::Reply::text(""));
    // Raises the pull-down list's own refresh event, which stands in for the user's gesture.
    v->chatList()->dispatchEvent(platform::Event(PullDownList::DATA_REFRESH));
    ASSERT_TRUE(waitUntil([&] { return listRequests() == 2; }));
    // The request has been seen, but its reply may still be on the way. Checking at once could
    // pass before the reply had any effect.
    drain();
    EXPECT_EQ(v->chatListData()->length(), 2);
    server.enqueue(QStringLiteral("chat/conversation"), qsvsim::Reply::json("[]"));
    v->chatList()->dispatchEvent(platform::Event(PullDownList::DATA_REFRESH));
    ASSERT_TRUE(waitUntil([&] { return v->chatListData()->length() == 0; }));
    EXPECT_TRUE(v->lblMessage()->isVisible());
    EXPECT_EQ(v->lblMessage()->text(), resource("NoChatMessages"));
}

TEST_F(ChatListViewTest, APushReloadsTheListOnlyWhileItIsShownAndARowOpensItsConversation) {
    ChatListView* v = open();
    ASSERT_TRUE(waitUntil([&] { return v->chatListData()->length() == 2; }));
    push(QStringLiteral("c-2"));
    ASSERT_TRUE(waitUntil([&] { return listRequests() == 2; })) << "a push for any conversation reloads the list";

    ASSERT_TRUE(row(v, 1));
    QTest::mouseClick(row(v, 1), Qt::LeftButton, {}, QPoint(40, 40));
    settle();
    ASSERT_TRUE(activeIs<ChatConversationView>());
    // The conversation lies on top of the list within the same tab, so the list is covered and not
    // replaced.
    EXPECT_EQ(main->tabChat()->length(), 2);
    EXPECT_EQ(active()->title(), QStringLiteral("Jo Other"));
    drain();
    // Counted after draining, so a load still under way from the earlier push is not blamed on the
    // next one.
    const int before = listRequests();
    push(QStringLiteral("c-1"));
    drain();
    EXPECT_EQ(listRequests(), before) << "covered by a conversation, the list does not load";
    main->PopViewFromTab(main->tabChat(), {}, 0);
    settle();
    ASSERT_TRUE(activeIs<ChatListView>());
    EXPECT_TRUE(waitUntil([&] { return listRequests() == before + 1; })) << "coming back loads it";
}

// Covers both answers to the prompt: cancelling leaves server and list alone, confirming sends a
// request and removes the row when the reply arrives.
TEST_F(ChatListViewTest, HideAsksFirstAndTakesTheRowOutOnTheServersReply) {
    ChatListView* v = open();
    ASSERT_TRUE(waitUntil([&] { return v->chatListData()->length() == 2; }));
    // Opens the row directly instead of swiping, since the gesture has a test of its own, then
    // clicks the button this uncovers.
    auto hideRow = [&](int i) {
        ChatConversationItemRenderer* r = row(v, i);
        r->setOpen(true);
        QTest::mouseClick(r->btnHide(), Qt::LeftButton);
        settle();
    };
    hideRow(0);
    ConfirmationPopup* prompt = openPopup<ConfirmationPopup>();
    ASSERT_TRUE(prompt);
    prompt->btnCancel()->click();
    advance(0);
    drain();
    drain();
    EXPECT_EQ(requestsOf("DELETE", "chat/conversation/"), 0) << "cancelled: nothing is sent";
    EXPECT_EQ(v->chatListData()->length(), 2);

    // Two hides confirmed one after the other: each reply takes its own row out.
    qsvsim::Fault slow;
    // Long enough for the second hide to be confirmed while the first is still unanswered, so that
    // both are pending together.
    slow.delayMs = 600;
    server.setFault(QStringLiteral("HideChatConversation"), slow);
    // Index 1 still means the second conversation on the second round, because the first row stays
    // in place until its reply comes.
    for (int i : {0, 1}) {
        hideRow(i);
        ConfirmationPopup* p = openPopup<ConfirmationPopup>();
        ASSERT_TRUE(p);
        p->btnConfirm()->click();
        settle();
    }
    // Conversations wait in chatsToHide between the confirmation and the reply, and it is empty
    // again once both are done.
    ASSERT_TRUE(waitUntil([&] { return v->chatsToHide().size() == 2; }));
    EXPECT_EQ(v->chatListData()->length(), 2) << "rows go on the reply, not before";
    ASSERT_TRUE(waitUntil([&] { return v->chatListData()->length() == 0; }));
    EXPECT_TRUE(v->chatsToHide().isEmpty());
    EXPECT_EQ(requestsOf("DELETE", "chat/conversation/"), 2);
    EXPECT_TRUE(waitUntil([&] { return requestsOf("GET", "user/" + userId()) >= 2; })) << "badges refreshed after each hide";
    EXPECT_EQ(server.company().conversations().size(), 0) << "hidden on the server";
}

// Sends the mouse events one at a time to look at the row in mid-drag. Offsets are negative
// because the row moves left to uncover the button.
TEST_F(ChatListViewTest, ARowSwipesOpenPastTheButtonsWidthAndClosesShortOfIt) {
    ChatListView* v = open();
    ASSERT_TRUE(waitUntil([&] { return v->chatListData()->length() == 2; }));
    ChatConversationItemRenderer* r = row(v, 0);
    ChatConversationItemRenderer* other = row(v, 1);
    const int w = platform::DesignMetrics::px(ChatConversationItemRenderer::HIDE_BUTTON_WIDTH);
    // Near the right edge and half way down, which leaves room for a long move to the left.
    const QPoint start(r->width() - 40, r->height() / 2);
    // Moves to an offset from the start and not from the previous position. The left button is
    // given as held, which tells a drag from mere pointer movement.
    const auto moveTo = [&](ChatConversationItemRenderer* target, int dx) {
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(dx, 0)), target->mapToGlobal(QPointF(start + QPoint(dx, 0))),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(target, &move);
    };
    // One gesture through the given offsets; whether a drag was under way at the end.
    const auto drag = [&](ChatConversationItemRenderer* target, std::initializer_list<int> offsets) {
        QTest::mousePress(target, Qt::LeftButton, {}, start);
        int last = 0;
        for (int dx : offsets) moveTo(target, last = dx);
        const bool dragging = target->isDragging();
        QTest::mouseRelease(target, Qt::LeftButton, {}, start + QPoint(last, 0));
        settle();
        return dragging;
    };
    QTest::mousePress(r, Qt::LeftButton, {}, start);
    moveTo(r, -platform::DesignMetrics::px(10));
    EXPECT_FALSE(r->isDragging()) << "ten pixels are not a drag yet";
    // Stops 20 pixels short of the button's width: far enough to count as a drag, not far enough
    // to stay open.
    moveTo(r, -(w - 20));
    EXPECT_TRUE(r->isDragging());
    EXPECT_EQ(r->itemContainer()->x(), -(w - 20)) << "the row follows the finger";
    QTest::mouseRelease(r, Qt::LeftButton, {}, start + QPoint(-(w - 20), 0));
    settle();
    EXPECT_FALSE(r->isOpen()) << "short of the button's width it closes";
    EXPECT_EQ(r->itemContainer()->x(), 0);
    // The first step gets the drag going and the second goes 60 pixels beyond the button's width.
    // The row still comes to rest at the width itself.
    EXPECT_TRUE(drag(r, {-40, -(w + 60)}));
    EXPECT_TRUE(r->isOpen());
    EXPECT_EQ(r->itemContainer()->x(), -w) << "settles exactly at the button's width";
    EXPECT_TRUE(drag(other, {-40, -(w + 60)}));
    EXPECT_TRUE(other->isOpen());
    EXPECT_FALSE(r->isOpen()) << "a drag on another row closes the one dragged before";
    // A tap on an open row closes it and opens nothing.
    QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(40, 40));
    settle();
    EXPECT_FALSE(other->isOpen());
    EXPECT_TRUE(activeIs<ChatListView>());
    // A right click toggles.
    QTest::mouseClick(other, Qt::RightButton, {}, QPoint(40, 40));
    EXPECT_TRUE(other->isOpen());
}

} // namespace
