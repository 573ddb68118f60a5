#pragma once

#include "platform/events/Event.h"

#include <QString>
#include <memory>

// A chat message arrived for a conversation while the application runs.
class ChatEvent : public platform::Event {
public:
    static constexpr const char CHAT_MESSAGE[] = "chatMessage";

    ChatEvent(QString type, QString chatID);

    std::unique_ptr<platform::Event> clone() const override;

    QString ChatID;  // the conversation's id
};
