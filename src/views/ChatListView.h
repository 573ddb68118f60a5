#pragma once

#include "platform/ui/View.h"

// The chat list, the first screen of the chat tab.
class ChatListView : public platform::View {
    Q_OBJECT
public:
    ChatListView();

};
