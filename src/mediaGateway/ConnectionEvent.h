#pragma once

#include "platform/events/Event.h"

#include <QString>
#include <memory>

// A change of a connection's state (one of ConnectionState). The type is always
// CONNECTION_STATE_CHANGED; listeners tell the states apart by connectionState().
class ConnectionEvent : public platform::Event {
public:
    static constexpr const char CONNECTION_STATE_CHANGED[] = "ConnectionEvent.ConnectionStateChanged";

    explicit ConnectionEvent(QString connectionState);

    const QString& connectionState() const { return _connectionState; }

    std::unique_ptr<platform::Event> clone() const override;

private:
    QString _connectionState;
};
