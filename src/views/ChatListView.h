#pragma once

#include "views/BaseView.h"

// The chat list, the first screen of the chat tab.
class ChatListView : public BaseView {
    Q_OBJECT
public:
    ChatListView();

};
