#pragma once

namespace platform {

// Whether the device may sleep and whether the application keeps running in the background:
// a call in progress asks for both, the end of the call gives them back. A desktop neither
// sleeps under a call nor suspends a background window, so the host build keeps the flags for
// whoever asks (tests among them).
class RunningMode {
public:
    RunningMode() = delete;

    static void setKeepAwake(bool keepAwake);
    static bool keepAwake();
    static void setExecuteInBackground(bool run);
    static bool executeInBackground();
};

} // namespace platform
