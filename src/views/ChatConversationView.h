#pragma once

#include "views/BaseView.h"

// One chat conversation; its data is the conversation's id.
class ChatConversationView : public BaseView {
    Q_OBJECT
public:
    ChatConversationView();

};
