#pragma once

#include "viewModels/ChatConversationViewData.h"
#include "views/BaseView.h"

#include <QPointer>
#include <QSharedPointer>

struct ChatMessage;
namespace platform {
class Button;
class Event;
class List;
class TextArea;
class UIComponent;
} // namespace platform

// One chat conversation: its messages oldest first under a header for each local day, and a box
// to write to the other user. It fetches only what is newer than its last message, tells the
// server that what it fetched has been read, and fetches again on a chat push for it. A message
// shows once the server has it, with the server's time; a send that fails leaves the text in
// the box. Opened with a conversation id (a push), a ChatConversation (the chat list), a
// ContactSummary (the contact card) or its own model (made again by its navigator).
class ChatConversationView : public BaseView {
    Q_OBJECT
public:
    static constexpr int textEntryOpenHeight = 170;
    static constexpr int textEntryClosedHeight = 70;

    ChatConversationView();

    QSharedPointer<ChatConversationViewData> viewData() const { return _viewData; }
    bool hideIM() const { return _hideIM; }
    double dpiRatio() const { return _dpiRatio; }
    int bottomRectHeight() const { return _bottomRectHeight; }

    platform::Button* btnBack() const { return _btnBack; }
    platform::List* listMessages() const { return _listMessages; }
    platform::TextArea* txtNewMessage() const { return _txtNewMessage; }
    platform::UIComponent* vg_send() const { return _vgSend; }
    platform::UIComponent* bottom_rect() const { return _bottomRect; }
    platform::UIComponent* grpContainer() const { return _grpContainer; }
    // Message fetches sent, for those who watch the traffic.
    int fetchesSent() const { return _fetchesSent; }

    void LoadData();
    void GetMessages();
    void sendMessage();
    void scrollToMostRecent();

private:
    void onActivate();
    void onDeactivate();
    void onChatNotification(platform::Event& event);
    void onMessages(const QString& reply);
    void loadConversation(const QString& id);
    void useViewData(const QSharedPointer<ChatConversationViewData>& data);
    void showTitle();
    void btnBack_click();
    void onFocusIn();
    void onFocusOut();
    void onSoftKeyboardActivate();
    void setEntryHeight(int designHeight);
    void setBottomRect(int designHeight);
    bool eventFilter(QObject* watched, QEvent* event) override;

    QSharedPointer<ChatConversationViewData> _viewData;
    bool _hideIM = false;
    double _dpiRatio = 1;
    int _bottomRectHeight = 0;
    platform::Button* _btnBack;
    platform::List* _listMessages;
    platform::TextArea* _txtNewMessage;
    platform::UIComponent* _vgSend;
    platform::UIComponent* _bottomRect;
    platform::UIComponent* _grpContainer;
    bool _watchingFocus = false;
    // One fetch at a time: a push or a send during a fetch asks for one more once it is answered.
    bool _fetching = false;
    bool _fetchAgain = false;
    int _fetchesSent = 0;
};
