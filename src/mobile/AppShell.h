#pragma once

#include <QString>

namespace platform {
class ApplicationStore;
class View;
}

// What the services of core need of the application object: Main implements it, tests install
// a recording double. Kept small on purpose; core never sees a widget.
class AppShell {
public:
    virtual ~AppShell() = default;

    // The installed shell, or null before Main exists (services then skip what needs it).
    static AppShell* current();
    static void setCurrent(AppShell* shell);

    // A modal message that closes itself after autoCloseDelayMs (0: stays until dismissed).
    virtual void Alert(const QString& message, int autoCloseDelayMs, const QString& title) = 0;
    // The application's key/value store ("Main.persistenceManager").
    virtual platform::ApplicationStore& persistenceManager() = 0;
    // The screen the tabbed navigator shows ("Main.tabbedNavigator.activeView"), or null when
    // there is none; popups size and place themselves against it. Only a pointer crosses here,
    // so core still never touches a widget.
    virtual platform::View* activeView() const { return nullptr; }
};
