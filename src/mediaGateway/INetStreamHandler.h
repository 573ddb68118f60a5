#pragma once

#include <QString>

// The owner of registered streams: closes the stream it owns under name (a call id or a full
// key), and with forget also removes its record from the registry.
class INetStreamHandler {
public:
    virtual ~INetStreamHandler() = default;
    virtual void close(const QString& name, bool forget = true) = 0;
};
