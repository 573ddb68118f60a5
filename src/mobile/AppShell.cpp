#include "AppShell.h"

#include "audioManager/AudioManager.h"

namespace {

AppShell* g_shell = nullptr;

AudioManager& processBridge() {
    // Never destroyed: the bridge's context must outlive whatever still talks to it at exit.
    static AudioManager* bridge = new AudioManager;
    return *bridge;
}

} // namespace

AppShell* AppShell::current() { return g_shell; }
void AppShell::setCurrent(AppShell* shell) { g_shell = shell; }

AudioManager& AppShell::NativeAudioManager() { return processBridge(); }

AudioManager& AppShell::audioManager() { return g_shell ? g_shell->NativeAudioManager() : processBridge(); }
