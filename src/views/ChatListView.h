#pragma once

#include "platform/ui/ArrayCollection.h"
#include "views/BaseView.h"

#include <QHash>
#include <QPointer>

class PullDownList;
class TabRootButtons;
namespace platform {
class Button;
class Event;
class Label;
} // namespace platform

// The chat list, the first screen of the chat tab: the user's conversations as the server lists
// them, loaded at each activation, on a pull-down and on each chat push while the screen is
// active. A row opens its conversation; a row's Hide asks first, then hides the conversation on
// the server and takes the row out when the server has done it.
class ChatListView : public BaseView {
    Q_OBJECT
public:
    ChatListView();

    bool SipIsConnected() const;
    bool hideIM() const { return _hideIM; }

    platform::ArrayCollection* chatListData() const { return _chatListData; }
    PullDownList* chatList() const { return _chatList; }
    platform::Label* lblMessage() const { return _lblMessage; }
    platform::Button* btnAdd() const { return _btnAdd; }
    TabRootButtons* actionButtons() const { return _buttons; }
    // Pending hide requests: request number -> conversation id.
    const QHash<int, QString>& chatsToHide() const { return _chatsToHide; }

    void LoadChatList();

private:
    void onActivate();
    void onDeactivate();
    void onRowCommand(platform::Event& event);
    void hide(const QString& conversationId);
    void onHidden(int request);
    void showEmptyMessage();

    QPointer<platform::ArrayCollection> _chatListData;
    PullDownList* _chatList;
    platform::Label* _lblMessage;
    platform::Button* _btnAdd;
    TabRootButtons* _buttons;
    bool _hideIM = false;
    QHash<int, QString> _chatsToHide;
    int _nextHideRequest = 1;
};
