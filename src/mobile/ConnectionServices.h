#pragma once

#include <QString>
#include <functional>

// Plugs the reachability monitors, the start-up and iOS connect tests and the push handler into
// the REST client (WCF's hooks), and the push handler's and the HTTPS proxy's trust into the
// developer reset. The application calls install() once at start-up, after the host's native
// sides are registered; the trust prompts are plugged in by the ui library's side.
class ConnectionServices {
public:
    static void install();

    // The start-up host test: a TCP connect race to Host and RemoteHost on the service port
    // (1000 ms, first success wins); completed gets the host that answered first, or the
    // configured Host when neither did. Returns at once; completed runs on a later turn.
    static void pickStartupHost(std::function<void(const QString& host)> completed);
};
