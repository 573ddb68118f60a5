/*
 * Shows one chat conversation, fetches its messages and sends new ones. LoadData turns whatever
 * the navigation passed into a ChatConversationViewData, and every route with a conversation id
 * ends in GetMessages, which also serves notifications and sent messages. Replies go through
 * onMessages, which adds what is new, marks it as read and scrolls down. `_fetching` and
 * `_fetchAgain` keep a single message request running at a time. Focus and soft keyboard events
 * change the height of the entry field and of the spacer below it, mostly through callLater so
 * that layout can settle in between.
 */
#include "views/ChatConversationView.h"

#include "ChatMessageItemRenderer.h"
#include "Main.h"
#include "NotificationHandler.h"
#include "User.h"
#include "WCF.h"
#include "components/Icons.h"
#include "dto/ChatConversation.h"
#include "dto/ChatMessage.h"
#include "dto/ContactSummary.h"
#include "events/ChatEvent.h"
#include "logging/LogHelper.h"
#include "platform/json/JsonReader.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/ArrayCollection.h"
#include "platform/ui/BitmapImage.h"
#include "platform/ui/Button.h"
#include "platform/ui/DataGroup.h"
#include "platform/ui/DesignMetrics.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/List.h"
#include "platform/ui/MouseEvent.h"
#include "platform/ui/ResourceManager.h"
#include "platform/ui/Scroller.h"
#include "platform/ui/SoftKeyboard.h"
#include "platform/ui/SoftKeyboardEvent.h"
#include "platform/ui/StyleableTextField.h"
#include "platform/ui/TextArea.h"
#include "platform/ui/VerticalLayout.h"
#include "util/Helpers.h"
#include "views/NotificationViewNavigator.h"

#include <QFocusEvent>
#include <QPainter>
#include <QTextCursor>
#include <QUuid>

using platform::DesignMetrics;

namespace {

QString resource(const char* key) {
    return platform::ResourceManager::Instance().getString(QStringLiteral("resources"), QString::fromLatin1(key));
}

// Made once as a QString, so that adding, testing and removing the listener use the same event
// name.
const QString kChatMessage = QString::fromLatin1(ChatEvent::CHAT_MESSAGE);

// The entry area's white band with a hairline above it.
class EntryBand : public platform::UIComponent {
public:
    using UIComponent::UIComponent;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xFFFFFF));
        // Painted after the white fill, which covers the whole band and would hide the line.
        p.fillRect(QRect(0, 0, width(), 1), QColor(0xDCE2EA));
    }
};

// The send control: a tap anywhere on it sends, and goes no further.
class SendArea : public platform::UIComponent {
public:
    explicit SendArea(std::function<void()> tapped) : _tapped(std::move(tapped)) {}

protected:
    // Accepting the press makes this widget the one that receives the release.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        e->accept();
        // Sends on release, with the left button and still inside the control, so sliding off
        // before letting go cancels the tap.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) _tapped();
    }

private:
    std::function<void()> _tapped;
};

} // namespace

// Lays out a column of message list, entry band and `_bottomRect`. The list takes the free height;
// the last one is an empty spacer of height 0 that grows when the soft keyboard opens, lifting the
// entry field above it.
ChatConversationView::ChatConversationView()
    : _btnBack(new platform::Button), _listMessages(new platform::List), _txtNewMessage(new platform::TextArea),
      _bottomRect(new platform::UIComponent), _grpContainer(new platform::UIComponent) {
    setObjectName(QStringLiteral("ChatConversationView"));
    setTitle(resource("Chat_Conversation_Title"));
    useCustomKeyboardResizing = false;
    // The design density over the device's: device pixels times this are design pixels.
    _dpiRatio = DesignMetrics::toDesign(1);

    _btnBack->setObjectName(QStringLiteral("btnBack"));
    _btnBack->setStyleName(QStringLiteral("actionBarButton"));
    _btnBack->setLabel(QStringLiteral("\u2039 ") + resource("Back"));
    _btnBack->addEventListener(platform::MouseEvent::CLICK, [this](platform::Event&) { btnBack_click(); }, this);
    setNavigationContent({_btnBack});
    setActionContent({});

    _grpContainer->setObjectName(QStringLiteral("grpContainer"));
    _grpContainer->setFocusPolicy(Qt::StrongFocus);
    _grpContainer->setPercentHeight(100);
    _grpContainer->setPercentWidth(100);
    auto* column = new platform::VerticalLayout(_grpContainer);
    column->setCrossAlign(platform::BoxLayout::Align::Justify);

    _listMessages->setObjectName(QStringLiteral("listMessages"));
    _listMessages->setItemRenderer([] { return new ChatMessageItemRenderer; });
    // Rows differ in height with their text and are measured as they come into view, which is why
    // the scrolling code here works in several rounds.
    _listMessages->dataGroup()->setVariableRowHeight(true);
    _listMessages->setPercentHeight(100);
    _listMessages->setPercentWidth(100);
    column->addWidget(_listMessages);

    auto* band = new EntryBand;
    auto* entryRow = new platform::HorizontalLayout(band);
    entryRow->setPaddings(DesignMetrics::px(20), DesignMetrics::px(12), DesignMetrics::px(12), DesignMetrics::px(12));
    entryRow->setGap(DesignMetrics::px(12));
    entryRow->setCrossAlign(platform::BoxLayout::Align::Center);
    _txtNewMessage->setObjectName(QStringLiteral("txtNewMessage"));
    _txtNewMessage->setPrompt(resource("Chat_MessagePrompt"));
    _txtNewMessage->setPercentWidth(100);
    _txtNewMessage->setFixedHeight(DesignMetrics::px(textEntryClosedHeight));
    entryRow->addWidget(_txtNewMessage);
    _vgSend = new SendArea([this] { sendMessage(); });
    _vgSend->setObjectName(QStringLiteral("vg_send"));
    _vgSend->setToolTip(resource("Chat_Send"));
    _vgSend->setFixedSize(DesignMetrics::px(88), DesignMetrics::px(88));
    auto* sendLayout = new platform::HorizontalLayout(_vgSend);
    sendLayout->setMainAlign(platform::BoxLayout::Align::Center);
    sendLayout->setCrossAlign(platform::BoxLayout::Align::Center);
    auto* sendIcon = new platform::BitmapImage;
    sendIcon->setSource(Icons::Send_48);
    sendIcon->setFixedSize(DesignMetrics::px(48), DesignMetrics::px(48));
    // Lets the mouse events through to the SendArea beneath, which would otherwise miss taps on
    // the icon.
    sendIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    sendLayout->addWidget(sendIcon);
    entryRow->addWidget(_vgSend);
    column->addWidget(band);

    _bottomRect->setObjectName(QStringLiteral("bottom_rect"));
    _bottomRect->setFixedHeight(0);
    column->addWidget(_bottomRect);
    contentLayout()->addWidget(_grpContainer);

    // The keyboard's opening is heard for the screen's whole life.
    if (platform::StyleableTextField* field = _txtNewMessage->textDisplay())
        field->addEventListener(platform::SoftKeyboardEvent::SOFT_KEYBOARD_ACTIVATE, [this](platform::Event&) { onSoftKeyboardActivate(); }, this);

    // Subscriptions that should last only while the screen is shown are made in onActivate and
    // undone in onDeactivate.
    addEventListener(VIEW_ACTIVATE, [this](platform::Event&) { onActivate(); }, this);
    addEventListener(VIEW_DEACTIVATE, [this](platform::Event&) { onDeactivate(); }, this);
}

void ChatConversationView::onActivate() {
    try {
        if (User* user = User::CurrentUser()) _hideIM = user->HideIM();
        if (platform::StyleableTextField* field = _txtNewMessage->textDisplay()) {
            // The filter brings the field's focus changes to eventFilter; `_watchingFocus` records
            // that there is one to remove.
            field->installEventFilter(this);
            _watchingFocus = true;
        }
        // Without a session or a user nothing can be fetched yet, so loading waits for Main to
        // announce a user. Otherwise it starts at once.
        if (WCF::Instance().SessionID().isEmpty() || !User::CurrentUser()) {
            if (Main::exists() && !Main::Instance().hasEventListener(Main::USER_CHANGED))
                Main::Instance().addEventListener(Main::USER_CHANGED, [this](platform::Event&) { LoadData(); }, this);
        } else {
            LoadData();
        }
        NotificationHandler& handler = NotificationHandler::Instance();
        if (!handler.hasEventListener(kChatMessage))
            handler.addEventListener(kChatMessage, [this](platform::Event& e) { onChatNotification(e); }, this);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("ChatConversationView.onActivate: {0}"), e.what());
    }
}

void ChatConversationView::onDeactivate() {
    try {
        if (_viewData) {
            // A negative index, as for a list showing no row, is stored as 0.
            _viewData->lastIndexInView = std::max(0, _listMessages->dataGroup()->lastIndexInView());
            // Replaces the original navigation data with the view data, so the next LoadData takes
            // its first branch and keeps the messages and the position instead of starting over.
            setData(QVariant::fromValue(_viewData));
        }
        NotificationHandler::Instance().removeEventListeners(kChatMessage, this);
        if (Main::exists()) Main::Instance().removeEventListeners(Main::USER_CHANGED, this);
        if (platform::StyleableTextField* field = _txtNewMessage->textDisplay(); field && _watchingFocus) field->removeEventFilter(this);
        _watchingFocus = false;
        // Puts the entry field and the spacer back to their closed state, so the screen does not
        // come back with room reserved for a keyboard.
        platform::callLater(this, [this] {
            setBottomRect(0);
            setEntryHeight(textEntryClosedHeight);
        });
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("ChatConversationView.onDeactivate: {0}"), e.what());
    }
}

// Accepts four kinds of navigation data: view data kept from an earlier visit, a whole
// conversation, a contact to chat with, or a conversation id as a string. Anything else just ends
// the loading display.
void ChatConversationView::LoadData() {
    try {
        const QVariant nav = data();
        if (!nav.isValid() || nav.isNull()) {
            HideLoading();
            return;
        }
        ShowLoading();
        if (nav.metaType() == QMetaType::fromType<QSharedPointer<ChatConversationViewData>>()) {
            useViewData(nav.value<QSharedPointer<ChatConversationViewData>>());
            showTitle();
            // The kept messages are shown at once and only newer ones need adding. If the reply
            // does bring some, onMessages scrolls to the end and the restored position gives way.
            GetMessages();
            const int index = _viewData->lastIndexInView;
            // The rows are measured as they come into view: a few rounds bring the row back.
            platform::callLater(this, [this, index] {
                for (int i = 0; i < 5; ++i) {
                    _listMessages->dataGroup()->ensureIndexIsVisible(index);
                    _listMessages->validateNow();
                }
            });
            return;
        }
        // The other kinds of data start with empty view data, so no messages of another
        // conversation remain in the list.
        useViewData(QSharedPointer<ChatConversationViewData>::create());
        if (nav.metaType() == QMetaType::fromType<ChatConversation>()) {
            _viewData->setConversation(nav.value<ChatConversation>());
            showTitle();
            GetMessages();
        } else if (auto* contact = qobject_cast<ContactSummary*>(nav.value<QObject*>())) {
            // Stands in until the server names the chat, so the title can show the contact at
            // once. It has no id, and GetMessages and onChatNotification do nothing without one.
            ChatConversation provisional;
            provisional.OtherUserID = contact->ID();
            provisional.OtherUserName = contact->Name();
            _viewData->setConversation(provisional);
            showTitle();
            const WCF::Token token = WCF::Instance().GetChatID(contact->ID());
            if (token) {
                const QPointer<ChatConversationView> self(this);
                token->addResponder({[self](const platform::net::ResultEvent& e) {
                                         if (!self || e.result.isEmpty()) return;
                                         QString id;
                                         try {
                                             // The reply is a JSON string, so it is parsed to drop
                                             // the quotes and escapes: "abc" in quotes becomes
                                             // abc.
                                             id = platform::json::JsonReader::parse(e.result).toString();
                                         } catch (const std::exception& ex) {
                                             LogHelper::error(QStringLiteral("ChatConversationView.GetChatID: {0}"), ex.what());
                                             return;
                                         }
                                         if (!self->_viewData || !self->_viewData->conversation()) return;
                                         // Taken from the view data as it is now, not as it was
                                         // when the request left; only the id is filled in before
                                         // loadConversation fetches the full record.
                                         ChatConversation c = *self->_viewData->conversation();
                                         c.ID = id;
                                         self->_viewData->setConversation(c);
                                         self->loadConversation(id);
                                     },
                                     [self](const platform::net::FaultEvent& f) {
                                         if (self) self->HideLoading();
                                         WCF::HandleError(f);
                                     }});
            }
            // Deferred so the field takes the focus after this activation has run its course; with
            // a contact the user is about to write.
            platform::callLater(this, [this] {
                if (platform::StyleableTextField* field = _txtNewMessage->textDisplay()) field->setFocus(Qt::OtherFocusReason);
            });
        } else if (nav.metaType() == QMetaType::fromType<QString>()) {
            // Only the id is known here, so the title stays as it is until the conversation has
            // been loaded.
            loadConversation(nav.toString());
        } else {
            HideLoading();
        }
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("ChatConversationView.LoadData: {0}"), e.what());
    }
}

void ChatConversationView::useViewData(const QSharedPointer<ChatConversationViewData>& data) {
    // The old view data is shared and may live on elsewhere, for instance as navigation data;
    // without this its signals would still reach the screen.
    if (_viewData) disconnect(_viewData.data(), nullptr, this, nullptr);
    _viewData = data;
    _listMessages->setDataProvider(_viewData->messageListData());
    connect(_viewData.data(), &ChatConversationViewData::messageListDataChanged, this,
            [this] { _listMessages->setDataProvider(_viewData->messageListData()); });
    connect(_viewData.data(), &ChatConversationViewData::conversationChanged, this, [this] { showTitle(); });
}

void ChatConversationView::showTitle() {
    if (_viewData && _viewData->conversation()) setTitle(_viewData->conversation()->OtherUserName);
}

// Fetches the conversation record first and its messages after that, since GetMessages needs the
// id from the stored conversation.
void ChatConversationView::loadConversation(const QString& id) {
    const WCF::Token token = WCF::Instance().GetChatByID(id);
    if (!token) return;
    const QPointer<ChatConversationView> self(this);
    token->addResponder({[self](const platform::net::ResultEvent& e) {
                             if (!self) return;
                             if (e.result.isEmpty()) {
                                 self->HideLoading();
                                 return;
                             }
                             try {
                                 self->_viewData->setConversation(ChatConversation::FromJSON(e.result));
                             } catch (const std::exception& ex) {
                                 LogHelper::error(QStringLiteral("ChatConversationView.GetChatByID: {0}"), ex.what());
                                 // With an unreadable record there is nothing to fetch messages
                                 // for, so the loading display ends here.
                                 self->HideLoading();
                                 return;
                             }
                             self->GetMessages();
                         },
                         [self](const platform::net::FaultEvent& f) {
                             if (self) self->HideLoading();
                             WCF::HandleError(f);
                         }});
}

// Lets one request run at a time. Calls made meanwhile only set `_fetchAgain`, so three
// notifications during a fetch lead to one further request, not three.
void ChatConversationView::GetMessages() {
    if (!_viewData || !_viewData->conversation() || _viewData->conversation()->ID.isEmpty()) return;
    if (_fetching) {
        _fetchAgain = true;
        return;
    }
    // The date of the last message held goes with the request, so the server can tell how far the
    // list has got.
    const std::optional<ChatMessage> last = _viewData->lastMessage();
    const WCF::Token token = WCF::Instance().GetMessagesForConversation(_viewData->conversation()->ID,
                                                                        last ? last->SentDateString : QString());
    // Checked before `_fetching` is set: with no request there is no responder to clear the flag,
    // and each later call would merely queue itself.
    if (!token) return;
    _fetching = true;
    ++_fetchesSent;
    const QPointer<ChatConversationView> self(this);
    token->addResponder({[self](const platform::net::ResultEvent& e) {
                             if (!self) return;
                             // Cleared before the follow-up below, since GetMessages would
                             // otherwise see a running fetch and send nothing.
                             self->_fetching = false;
                             self->onMessages(e.result);
                             // The pointer is tested again because handling the messages runs code
                             // outside this function that could end the screen.
                             if (self && self->_fetchAgain) {
                                 self->_fetchAgain = false;
                                 self->GetMessages();
                             }
                         },
                         [self](const platform::net::FaultEvent& f) {
                             if (self) {
                                 self->_fetching = false;
                                 // After a failure the queued repeat is dropped rather than sent
                                 // straight into the same error; the next notification or sent
                                 // message starts a new fetch.
                                 self->_fetchAgain = false;
                             }
                             WCF::HandleError(f);
                         }});
}

void ChatConversationView::onMessages(const QString& reply) {
    HideLoading();
    if (reply.isEmpty()) return;
    QList<ChatMessage> messages;
    try {
        if (auto parsed = Helpers::ArrayFromJSON<ChatMessage>(reply))
            for (const ChatMessage& m : *parsed) messages.append(m);
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("ChatConversationView.GetMessages: unreadable reply: {0}"), e.what());
        return;
    }
    if (messages.isEmpty() || !_viewData) return;
    // Returns just the messages the list did not have yet. If there are none, nothing is marked as
    // read and the list does not jump.
    const QList<ChatMessage> added = _viewData->addMessages(messages);
    if (added.isEmpty()) return;
    // Uses the date of the reply's last message, so it counts on the reply ending with the newest
    // one.
    const WCF::Token token = WCF::Instance().MarkChatItemsAsRead(_viewData->conversation()->ID, messages.last().SentDateString);
    // The notification counts are refreshed once the server has confirmed. A failure is passed
    // over in silence, and neither handler touches the view, so they may run after it is gone.
    if (token)
        token->addResponder({[](const platform::net::ResultEvent&) { NotificationHandler::Instance().updateUserNotifications(); },
                             [](const platform::net::FaultEvent&) {}});
    scrollToMostRecent();
    _listMessages->update();
}

// Jumps to the end, lets the newly visible rows be measured and checks again, at most ten times.
// With content of 1500 in a height of 600 the end is 900; if measuring raises the content to 1700,
// the next round goes to 1100, and the one after finds a distance of 0 and stops.
void ChatConversationView::scrollToMostRecent() {
    try {
        platform::DataGroup* group = _listMessages->dataGroup();
        for (int round = 0; round < 10; ++round) {
            _listMessages->validateNow();
            group->validateNow();
            // Content shorter than the list gives an end of 0, not a negative position.
            const double end = std::max(0, group->contentHeight() - group->height());
            const double distance = end - group->verticalScrollPosition();
            if (distance == 0) break;
            group->setVerticalScrollPosition(end);
        }
    } catch (const std::exception& e) {
        LogHelper::error(QStringLiteral("ChatConversationView.scrollToMostRecent: {0}"), e.what());
    }
}

void ChatConversationView::sendMessage() {
    const QString text = _txtNewMessage->text();
    if (text.isEmpty() || !_viewData || !_viewData->conversation()) return;
    User* me = User::CurrentUser();
    ChatMessage message;
    // The client makes the message's id itself, so it is known before the server answers.
    message.ID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    message.Message = text;
    message.SenderID = me ? me->ID() : QString();
    message.ReceiverID = _viewData->conversation()->OtherUserID;
    const WCF::Token token = WCF::Instance().SendChatMessage(_viewData->conversation()->ID, message);
    // Returns before the field is cleared, so the text stays when no request could be made.
    if (!token) return;
    _txtNewMessage->setText(QString());
    // Moves the focus off the text field, which leads to onFocusOut and closes the enlarged entry.
    _grpContainer->setFocus(Qt::OtherFocusReason);
    ShowLoading(QString(), 0);
    const QPointer<ChatConversationView> self(this);
    token->addResponder({[self, text](const platform::net::ResultEvent&) {
                             if (!self) return;
                             self->HideLoading();
                             // Clears the field only if it holds exactly the text just sent;
                             // anything else the user has typed since stays.
                             if (self->_txtNewMessage->text() == text) self->_txtNewMessage->setText(QString());
                             // The sent message is not added to the list locally; it appears
                             // through the same fetch as the other side's messages.
                             self->GetMessages();
                         },
                         [self, text](const platform::net::FaultEvent& f) {
                             if (self) {
                                 self->HideLoading();
                                 // Nothing the user typed is lost: the text waits to be sent again.
                                 if (self->_txtNewMessage->text().isEmpty()) self->_txtNewMessage->setText(text);
                             }
                             WCF::HandleError(f);
                         }});
}

void ChatConversationView::onChatNotification(platform::Event& event) {
    // The cast holds because this handler is registered for chat events only.
    const auto& chat = static_cast<const ChatEvent&>(event);
    if (!_viewData || !_viewData->conversation() || _viewData->conversation()->ID.isEmpty()) return;
    // The event serves as a signal for its chat; the messages themselves are fetched. Events for
    // other chats are ignored here.
    if (chat.ChatID == _viewData->conversation()->ID) GetMessages();
}

void ChatConversationView::btnBack_click() {
    if (!Main::exists()) return;
    Main& main = Main::Instance();
    // If the navigation context leads to a tab, the user came from there and is taken back to it;
    // otherwise this screen is popped from the chat tab.
    if (NotificationViewNavigator* back = Main::tabOf(navigationContext())) main.MoveToTab(back);
    else main.PopViewFromTab(main.tabChat());
}

bool ChatConversationView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _txtNewMessage->textDisplay()) {
        if (event->type() == QEvent::FocusIn) onFocusIn();
        else if (event->type() == QEvent::FocusOut) onFocusOut();
    }
    // Focus events are only observed: the base class decides, so the field still handles them
    // itself.
    return BaseView::eventFilter(watched, event);
}

void ChatConversationView::onFocusIn() {
    // The filter sees the event before the field does, so the work is deferred until the field has
    // dealt with its focus. The cursor then goes to the end of text already entered.
    platform::callLater(this, [this] {
        setEntryHeight(textEntryOpenHeight);
        if (platform::StyleableTextField* field = _txtNewMessage->textDisplay(); field && !field->text().isEmpty()) {
            QTextCursor cursor = field->textCursor();
            cursor.movePosition(QTextCursor::End);
            field->setTextCursor(cursor);
        }
    });
}

void ChatConversationView::onFocusOut() {
    // The entry shrinks first, which gives the list more height, and the scrolling then works with
    // the new size before the spacer is taken away.
    platform::callLater(this, [this] {
        setEntryHeight(textEntryClosedHeight);
        scrollToMostRecent();
        setBottomRect(0);
    });
}

void ChatConversationView::onSoftKeyboardActivate() {
    const QRectF keyboard = platform::SoftKeyboard::instance().keyboardRect();
    // A height of 0 means no keyboard is on screen, so no room is needed.
    if (keyboard.height() == 0) return;
    // Worked out at the first opening and kept for later ones, in design pixels. A keyboard of 600
    // device pixels at a ratio of 1.5 is 900; less a tab bar of 100, the spacer gets 800. It does
    // not go below 0.
    if (_bottomRectHeight == 0) _bottomRectHeight = std::max(0, int(keyboard.height() * _dpiRatio) - tabBarHeight());
    platform::callLater(this, [this] {
        setBottomRect(_bottomRectHeight);
        // A second deferral, because the spacer's new height has to reach the list before its end
        // can be found.
        platform::callLater(this, [this] { scrollToMostRecent(); });
    });
}

void ChatConversationView::setEntryHeight(int designHeight) { _txtNewMessage->setFixedHeight(DesignMetrics::px(designHeight)); }

// Takes design pixels, as setEntryHeight does, and converts them here; a value in device pixels
// would be scaled twice.
void ChatConversationView::setBottomRect(int designHeight) { _bottomRect->setFixedHeight(DesignMetrics::px(designHeight)); }
