#pragma once

#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

class AudioManager;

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
    // A modal yes/no question; onConfirm runs when the user confirms, nothing when they cancel.
    // Empty captions take the texts "Yes" and "No".
    virtual void Confirm(const QString& message, std::function<void()> onConfirm, bool showCancel,
                         const QString& confirmButtonText, const QString& cancelButtonText) = 0;
    // A modal pick list of items (their texts), or a text entry when there are no items. onReturn
    // gets the index picked (-1 for a text) and the text entered (null for a pick); a cancelled
    // prompt calls nothing. A prompt that could not be shown at all calls onReturn with -1 and null.
    virtual void Prompt(const std::optional<QVariantList>& items,
                        std::function<void(int selectedItem, const QString& returnValue)> onReturn,
                        const QString& message, const QString& title, const QString& keyboardType) = 0;
    // The application's key/value store ("Main.persistenceManager").
    virtual platform::ApplicationStore& persistenceManager() = 0;
    // The screen the tabbed navigator shows ("Main.tabbedNavigator.activeView"), or null when
    // there is none; popups size and place themselves against it. Only a pointer crosses here,
    // so core still never touches a widget.
    virtual platform::View* activeView() const { return nullptr; }
    // Selects the call tab and returns it to the call screen.
    virtual void showCallTab() {}
    // Selects the home tab and returns it to the homepage.
    virtual void showHomepageTab(int transitionType = 0) { (void)transitionType; }
    // The one bridge to the audio-manager extension, made on first use.
    virtual AudioManager& NativeAudioManager();

    // The bridge every service talks through: the installed shell's, or before there is a shell
    // the one process-wide bridge (the same one a shell without its own hands out), so that the
    // softphone's parts never hold two bridges at once.
    static AudioManager& audioManager();
};
