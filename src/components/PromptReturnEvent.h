#pragma once

#include "platform/events/Event.h"

#include <QString>

// A prompt's answer: the index picked from its list, or the text typed into it. The raiser
// fills one of the two after construction; the other keeps its default, so a receiver can tell
// a list answer (selectedItem >= 0) from a text answer.
class PromptReturnEvent : public platform::Event {
public:
    static inline const QString RETURN = QStringLiteral("return");

    explicit PromptReturnEvent(QString type, bool bubbles = false, bool cancelable = false)
        : Event(std::move(type), bubbles, cancelable) {}

    QString returnValue;    // null unless a text was confirmed
    int selectedItem = -1;  // zero-based index of the picked item; -1: none picked

    std::unique_ptr<platform::Event> clone() const override { return std::make_unique<PromptReturnEvent>(*this); }
};
