#pragma once

class Main;

// Plugs the server connection's pieces into the application at start-up: the reachability
// monitors, the connect tests and the push hand-over (ConnectionServices), the certificate
// prompts, and what the push handler opens and sets in the application (tabs, badges, the
// moment of the last activation, "UserChanged"). Start-up calls it once, after the host's native
// sides are registered and Main exists. The softphone's two hooks are the softphone's to set.
class ConnectionHooks {
public:
    static void install(Main& main);
};
