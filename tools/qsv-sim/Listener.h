#pragma once

#include <QString>

namespace qsvsim {

// Another service of the simulated server host that the simulator starts beside its HTTPS hosts
// (the media gateway, for one), so that one process plays the whole server.
class Listener {
public:
    virtual ~Listener() = default;
    virtual QString name() const = 0;
    // Starts on the primary host's address; returns false (and says why) when it cannot.
    virtual bool start(const QString& address, QString* error) = 0;
    virtual void stop() = 0;
    // What the listener shows of itself in the start-up line, e.g. "rtmp://127.0.0.1:8190".
    virtual QString describe() const = 0;
};

} // namespace qsvsim
