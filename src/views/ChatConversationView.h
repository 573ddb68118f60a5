#pragma once

#include "platform/ui/View.h"

// One chat conversation; its data is the conversation's id.
class ChatConversationView : public platform::View {
    Q_OBJECT
public:
    ChatConversationView();

};
