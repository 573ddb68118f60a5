#pragma once

#include "platform/events/Event.h"

#include <QString>
#include <memory>

// An event that reports a failure with a text to show (the REST client's "CommunicationError").
// Never bubbles, never cancelable.
class ErrorEvent : public platform::Event {
public:
    ErrorEvent(QString type, QString text) : platform::Event(std::move(type)), _text(std::move(text)) {}

    const QString& text() const { return _text; }

    std::unique_ptr<platform::Event> clone() const override { return std::make_unique<ErrorEvent>(*this); }

private:
    QString _text;
};
