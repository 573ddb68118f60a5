#pragma once

#include "platform/events/Event.h"

#include <QString>
#include <memory>

// A stream of a call reached a new state (one of StreamState); raised on the application object.
class StreamStateChangedEvent : public platform::Event {
public:
    static constexpr const char STREAM_STATE_CHANGED[] = "StreamStateChangedEvent.stateChanged";

    explicit StreamStateChangedEvent(QString streamState)
        : platform::Event(QString::fromLatin1(STREAM_STATE_CHANGED)), _streamState(std::move(streamState)) {}

    const QString& streamState() const { return _streamState; }

    std::unique_ptr<platform::Event> clone() const override { return std::make_unique<StreamStateChangedEvent>(_streamState); }

private:
    QString _streamState;
};
