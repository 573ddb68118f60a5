#pragma once

#include <QString>
#include <functional>

// The developer settings' reset of everything the client keeps on the phone: the application
// store is emptied, the settings cleared, the saved user cleared (through its clear hook), every
// encrypted item removed, and the credentials held in memory dropped.
class DeveloperReset {
public:
    DeveloperReset() = delete;

    static void ResetLocalData();

    // Steps that run after the settings are cleared and before the encrypted store is emptied,
    // in the order added (User.clearUser is one). Adding a name again replaces that step.
    static void setClearHook(const QString& name, std::function<void()> hook);
    static void removeClearHook(const QString& name);
};
