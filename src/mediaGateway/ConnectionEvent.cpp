/*
 * Builds the event with its one fixed type; a clone is constructed afresh from the connection
 * state alone.
 */
#include "mediaGateway/ConnectionEvent.h"

#include <utility>

ConnectionEvent::ConnectionEvent(QString connectionState)
    : platform::Event(QString::fromLatin1(CONNECTION_STATE_CHANGED)),
      _connectionState(std::move(connectionState)) {}

std::unique_ptr<platform::Event> ConnectionEvent::clone() const {
    return std::make_unique<ConnectionEvent>(_connectionState);
}
