#pragma once

class Main;

// Plugs the server connection's pieces into the application at start-up: the reachability
// monitors, the connect tests and the push hand-over (ConnectionServices), the certificate
// prompts, and what the push handler opens and sets in the application (tabs, badges, the
// moment of the last activation, "UserChanged") and the start-up host test. The executable calls
// it once, after Main exists (which registers the host's native sides) and before it starts.
// The softphone's two hooks are the softphone's to set.
class ConnectionHooks {
public:
    static void install(Main& main);
};
