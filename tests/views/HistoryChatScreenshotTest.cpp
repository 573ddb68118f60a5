// Pictures of the history, the chat list and a conversation, in English and Canadian French,
// written to build/screens for a person to look at.
#include "HistoryChatFixture.h"

#include "ChatConversationItemRenderer.h"
#include "UserCredentials.h"
#include "components/PullDownList.h"
#include "platform/ui/ButtonBar.h"
#include "platform/ui/DataGroup.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/IndexChangeEvent.h"
#include "platform/ui/List.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/SoftKeyboard.h"
#include "platform/ui/StyleableTextField.h"
#include "platform/ui/TextArea.h"
#include "views/CallHistoryView.h"
#include "views/ChatConversationView.h"
#include "views/ChatListView.h"

#include <QDir>
#include <QLineEdit>

namespace {

// Runs once for each locale in the suite below. GetParam() picks the resource language and also
// ends each file name, so the pictures of one locale do not overwrite those of the other.
class HistoryChatScreenshotTest : public HistoryChatFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        // Set before the base set-up, so that views the fixture builds already look up their texts
        // in this language.
        platform::ResourceManager::Instance().setLocaleChain({QString::fromLatin1(GetParam())});
        HistoryChatFixture::SetUp();
        // The demo company, as the run command shows it.
        const auto seed = qsvsim::Company::loadSeed(support::FakeQsvServer::certificateDir() +
                                                    QStringLiteral("/../../../tools/qsv-sim/data/company.json"));
        // Needed before the dereference below. In SetUp a failed ASSERT leaves this function, and
        // the test body is then not run.
        ASSERT_TRUE(seed);
        // The demo company must be in the server before signIn(), because the views load their
        // data from it.
        server.company() = qsvsim::Company(*seed);
        UserCredentials::Current().QsvUsername = QStringLiteral("demo");
        UserCredentials::Current().QsvPassword = QStringLiteral("demo");
        WCF::resetInstance();
        signIn();
    }
    void TearDown() override {
        HistoryChatFixture::TearDown();
        UserCredentials::forget();
        // The resource manager is shared by the whole process, so the last locale would otherwise
        // carry over into later tests.
        platform::ResourceManager::Instance().setLocaleChain({QStringLiteral("en_GB")});
    }
    // Settles first, so that the grab shows finished layout. "history" under fr_CA becomes
    // history_fr_CA.png. A failed ASSERT here leaves only save(); the calling test goes on with
    // its next step.
    void save(const QString& name) {
        settle();
        const QString dir = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../screens")).absolutePath();
        QDir().mkpath(dir);
        const QString path = dir + QLatin1Char('/') + name + QLatin1Char('_') + QString::fromLatin1(GetParam()) + QStringLiteral(".png");
        ASSERT_TRUE(main->window()->grab().toImage().save(path)) << path.toStdString();
    }
};

TEST_P(HistoryChatScreenshotTest, HistoryChatListAndConversation) {
    main->LoadTabView(main->tabHistory());
    settle();
    auto* history = activeAs<CallHistoryView>();
    ASSERT_TRUE(history);
    // The calls arrive asynchronously and the wait wants exactly 50 of them, so a change to the
    // demo data or to how many are loaded can make this time out.
    ASSERT_TRUE(waitUntil([&] { return history->viewData()->history()->length() == 50; }));
    save(QStringLiteral("history"));
    // The index is set and the CHANGE event is then sent by hand, old index first: 0 to 1 here, 1
    // to 0 when the choice is put back.
    history->bbCallType()->setSelectedIndex(1);
    history->bbCallType()->dispatchEvent(platform::IndexChangeEvent(platform::IndexChangeEvent::CHANGE, 0, 1));
    save(QStringLiteral("history_missed"));
    history->bbCallType()->setSelectedIndex(0);
    history->bbCallType()->dispatchEvent(platform::IndexChangeEvent(platform::IndexChangeEvent::CHANGE, 1, 0));
    // Typed only after the call type is back at 0, so this picture shows the text filter alone and
    // not combined with the missed calls.
    history->txtFilter()->setText(QStringLiteral("north"));
    save(QStringLiteral("history_filtered"));

    main->LoadTabView(main->tabChat());
    settle();
    auto* chats = activeAs<ChatListView>();
    ASSERT_TRUE(chats);
    ASSERT_TRUE(waitUntil([&] { return chats->chatListData()->length() > 0; }));
    advance(0);
    save(QStringLiteral("chat_list"));
    // Forces the layout now, because the row's renderer must exist before rendererAt(0) is asked
    // for it.
    chats->chatList()->lbItems()->dataGroup()->validateNow();
    auto* row = qobject_cast<ChatConversationItemRenderer*>(chats->chatList()->lbItems()->dataGroup()->rendererAt(0));
    ASSERT_TRUE(row);
    row->setOpen(true);
    save(QStringLiteral("chat_list_hide"));
    row->setOpen(false);

    // The first conversation, with a long message from the colleague.
    const ChatConversation first = chats->chatListData()->getItemAt(0).value<ChatConversation>();
    // Sent before the conversation is opened, so that its first load can bring this message. It is
    // long enough to show how a bubble wraps, and ends in a character outside the basic plane.
    server.company().colleagueSends(first.OtherUserID,
                                    QStringLiteral("Here is the plan for Thursday: we meet the Northwind team at ten, go through the pricing "
                                                   "sheet line by line, then walk them through the rollout. Bring the signed quote and "
                                                   "the delivery dates; I will book the room and send the dial-in for anyone remote. 👍"));
    main->LoadView(platform::ViewClass::of<ChatConversationView>(), QVariant::fromValue(first), 0);
    settle();
    auto* conversation = activeAs<ChatConversationView>();
    ASSERT_TRUE(conversation);
    // The list is tested for null before its length is read, as it may not be there yet while the
    // view loads.
    ASSERT_TRUE(waitUntil([&] { return conversation->viewData()->messageListData() &&
                                       conversation->viewData()->messageListData()->length() > 3; }));
    drain();
    conversation->scrollToMostRecent();
    save(QStringLiteral("chat_conversation"));

    conversation->txtNewMessage()->textDisplay()->setFocus();
    conversation->txtNewMessage()->setText(QStringLiteral("Sounds good, I'll bring the quote."));
    settle();
    // The keyboard is opened by the test with an area as wide as the window and KEYBOARD_HEIGHT
    // scaled to pixels, so the picture shows how the view makes room for it.
    platform::SoftKeyboard::instance().open(QRectF(0, 0, main->window()->width(), platform::DesignMetrics::px(BaseView::KEYBOARD_HEIGHT)),
                                            conversation->txtNewMessage()->textDisplay());
    settle();
    save(QStringLiteral("chat_typing"));
    // The keyboard is a single shared instance; left open, it would still be open when the next
    // locale runs.
    platform::SoftKeyboard::instance().close();
}

// Each locale writes seven pictures, so a full run leaves fourteen files.
INSTANTIATE_TEST_SUITE_P(Locales, HistoryChatScreenshotTest, ::testing::Values("en_GB", "fr_CA"));

} // namespace
