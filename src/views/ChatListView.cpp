/*
 * Fills a list of conversations from the server and acts on what the user does with a row. The
 * triggers for a refresh all end in LoadChatList(), whose reply replaces the contents of
 * _chatListData, the collection the list draws from. Row commands come in through onRowCommand(),
 * and a hide then runs through hide() and onHidden(), joined by a request number in _chatsToHide.
 * Replies and the answer to the hide question come later, so those callbacks hold a QPointer and
 * touch the view only while it exists.
 */
#include "views/ChatListView.h"

#include "ChatConversationItemRenderer.h"
#include "Main.h"
#include "NotificationHandler.h"
#include "User.h"
#include "WCF.h"
#include "components/Icons.h"
#include "components/ListItemCommandEvent.h"
#include "components/PullDownList.h"
#include "components/TabRootButtons.h"
#include "dto/ChatConversation.h"
#include "events/ChatEvent.h"
#include "logging/LogHelper.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/Label.h"
#include "platform/ui/List.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/VerticalLayout.h"
#include "util/Helpers.h"
#include "views/ChatConversationView.h"
#include "views/NotificationViewNavigator.h"

using platform::DesignMetrics;

namespace {

QString resource(const char* key) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
}

// Handed to TabRootButtons as a function, so the navigator is looked up when it is wanted and not
// fixed at construction. Gives null while there is no Main.
NotificationViewNavigator* chatTab() { return Main::exists() ? Main::Instance().tabChat() : nullptr; }

// Shared by onActivate() and onDeactivate(): the listener is removed by this key, so both must use
// the same one.
const QString kChatMessage = QString::fromLatin1(ChatEvent::CHAT_MESSAGE);

} // namespace

ChatListView::ChatListView()
    : _chatListData(new platform::ArrayCollection(this)), _chatList(new PullDownList), _lblMessage(new platform::Label),
      _btnAdd(new platform::Button) {
    setObjectName(QStringLiteral("ChatListView"));
    setTitle(resource("Chat"));
    _buttons = new TabRootButtons(this, &chatTab);
    _btnAdd->setObjectName(QStringLiteral("btnAdd"));
    _btnAdd->setStyleName(QStringLiteral("actionBarIcon"));
    _btnAdd->setIconSource(Icons::Add_36_White);
    _btnAdd->setToolTip(resource("Chat_New"));
    _btnAdd->setFixedSize(DesignMetrics::px(72), DesignMetrics::px(80));
    _btnAdd->addEventListener(platform::MouseEvent::CLICK, [](platform::Event&) {
        if (Main::exists()) Main::Instance().showContactsTab();
    }, this);
    // On the left, so that the title keeps its room between the two sides.
    setNavigationContent({_btnAdd});

    _lblMessage->setObjectName(QStringLiteral("lblMessage"));
    _lblMessage->setStyleName(QStringLiteral("placeholderText"));
    _lblMessage->setStyle(QStringLiteral("textAlign"), QStringLiteral("center"));
    _lblMessage->setMaxDisplayedLines(3);
    _lblMessage->setPercentWidth(100);
    _lblMessage->setVisible(false);
    // Hidden and out of the layout go together, so the label takes no room above the list until
    // showEmptyMessage() turns both on.
    _lblMessage->setIncludeInLayout(false);
    _lblMessage->setContentsMargins(DesignMetrics::px(40), DesignMetrics::px(60), DesignMetrics::px(40), 0);
    contentLayout()->addWidget(_lblMessage);

    _chatList->setObjectName(QStringLiteral("chatList"));
    _chatList->setItemRenderer([] { return new ChatConversationItemRenderer; });
    // The list is bound to this one collection for good. Later changes go through setSource() and
    // removeItemAt() on it, not through a new provider.
    _chatList->setDataProvider(_chatListData);
    _chatList->setPercentHeight(100);
    _chatList->setPercentWidth(100);
    _chatList->addEventListener(PullDownList::DATA_REFRESH, [this](platform::Event&) { LoadChatList(); }, this);
    // Row commands are raised on the inner list, while the pull-down event comes from the
    // PullDownList itself, hence the two different targets.
    _chatList->lbItems()->addEventListener(ListItemCommandEvent::COMMAND_EVENT, [this](platform::Event& e) { onRowCommand(e); }, this);
    contentLayout()->addWidget(_chatList);

    addEventListener(VIEW_ACTIVATE, [this](platform::Event&) { onActivate(); }, this);
    addEventListener(VIEW_DEACTIVATE, [this](platform::Event&) { onDeactivate(); }, this);
}

bool ChatListView::SipIsConnected() const { return TabRootButtons::SipIsConnected(); }

// The push listener is added here and taken off in onDeactivate(). The two must stay paired, or
// each return to the screen would leave one more listener and a single push would start several
// loads.
void ChatListView::onActivate() {
    _buttons->refresh();
    LoadChatList();
    User* user = User::CurrentUser();
    // Read anew at each activation; with no current user it is false.
    _hideIM = user && user->HideIM();
    NotificationHandler::Instance().addEventListener(kChatMessage, [this](platform::Event&) { LoadChatList(); }, this);
}

void ChatListView::onDeactivate() { NotificationHandler::Instance().removeEventListeners(kChatMessage, this); }

void ChatListView::LoadChatList() {
    const WCF::Token token = WCF::Instance().GetChatList();
    // No token means no reply will come, so this returns before ShowLoading(), whose indicator is
    // taken down in the reply.
    if (!token) return;
    ShowLoading();
    const QPointer<ChatListView> self(this);
    token->addResponder({[self](const platform::net::ResultEvent& e) {
                             if (!self) return;
                             self->HideLoading();
                             // An empty reply leaves the present rows alone; the empty message is
                             // then decided by what the collection still holds.
                             if (!e.result.isEmpty()) {
                                 QVariantList rows;
                                 try {
                                     // Each row is stored as a QVariant holding a
                                     // ChatConversation. onRowCommand() checks for exactly that
                                     // type and onHidden() reads the ID from it.
                                     if (auto parsed = Helpers::ArrayFromJSON<ChatConversation>(e.result))
                                         for (const ChatConversation& c : *parsed) rows.append(QVariant::fromValue(c));
                                 } catch (const std::exception& ex) {
                                     LogHelper::error(QStringLiteral("ChatListView.LoadChatList: unreadable reply: {0}"), ex.what());
                                 }
                                 self->_chatListData->setSource(rows);
                             }
                             self->showEmptyMessage();
                         },
                         [](const platform::net::FaultEvent& f) { WCF::HandleError(f); }});
}

void ChatListView::showEmptyMessage() {
    const bool empty = !_chatListData || _chatListData->length() == 0;
    if (empty) _lblMessage->setText(resource("NoChatMessages"));
    _lblMessage->setVisible(empty);
    _lblMessage->setIncludeInLayout(empty);
}

void ChatListView::onRowCommand(platform::Event& event) {
    auto& command = static_cast<ListItemCommandEvent&>(event);
    // value() on a variant of another type would give a default conversation instead of failing,
    // so such rows are turned away first.
    if (command.ItemData.metaType() != QMetaType::fromType<ChatConversation>()) return;
    const ChatConversation conversation = command.ItemData.value<ChatConversation>();
    if (command.Command == QLatin1String("select")) {
        if (Main::exists()) Main::Instance().LoadView(platform::ViewClass::of<ChatConversationView>(), command.ItemData);
    } else if (command.Command == QLatin1String("hide")) {
        if (!Main::exists()) return;
        // Copied out because the event is gone by the time the user answers the question.
        const QString id = conversation.ID;
        const QPointer<ChatListView> self(this);
        Main::Instance().Confirm(resource("HideConversationPrompt"), [self, id](platform::Event&) {
            if (self) self->hide(id);
        });
    }
}

// Each request gets its own number, so replies may come in any order. With A hidden as request 1
// and B as request 2, a reply to 2 takes out B and leaves 1 -> A pending.
void ChatListView::hide(const QString& conversationId) {
    const WCF::Token token = WCF::Instance().HideChatConversation(conversationId);
    if (!token) return;
    const int request = _nextHideRequest++;
    // Stored before the responders are added, so that neither of them can run without finding its
    // entry.
    _chatsToHide.insert(request, conversationId);
    const QPointer<ChatListView> self(this);
    token->addResponder({[self, request](const platform::net::ResultEvent&) {
                             if (self) self->onHidden(request);
                         },
                         [self, request](const platform::net::FaultEvent& f) {
                             // A failed hide only drops the pending entry; the row stays in the
                             // list.
                             if (self) self->_chatsToHide.remove(request);
                             WCF::HandleError(f);
                         }});
}

void ChatListView::onHidden(int request) {
    const auto it = _chatsToHide.find(request);
    if (it == _chatsToHide.end()) return;
    // The id is copied before erase(), which makes the iterator invalid.
    const QString id = it.value();
    _chatsToHide.erase(it);
    // The row is looked up by id, since a reload may have moved or removed it after the request
    // was sent. With rows A, B, C and B hidden, i = 1 matches and A, C remain. The loop stops
    // there because removal shifts the later indexes.
    for (int i = 0; i < _chatListData->length(); ++i) {
        if (_chatListData->getItemAt(i).value<ChatConversation>().ID == id) {
            _chatListData->removeItemAt(i);
            break;
        }
    }
    _chatListData->refresh();
    NotificationHandler::Instance().updateUserNotifications();
}
