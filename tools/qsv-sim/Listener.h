#pragma once

#include <QString>
#include <QStringList>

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
    // A control line of this listener's own (verb first, lower case): its answer line starting
    // with "ok" or "error", or a null text when the verb is not one of its own.
    virtual QString command(const QString& verb, const QStringList& words) {
        Q_UNUSED(verb);
        Q_UNUSED(words);
        return QString();
    }
    // The lines "help" prints for those control lines; empty when it has none.
    virtual QString usage() const { return QString(); }
};

} // namespace qsvsim
