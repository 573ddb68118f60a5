#pragma once

// How a call is placed (the local setting Preferences.DiallingMode; never sent to the server).
struct DiallingModes {
    DiallingModes() = delete;

    static constexpr int Prompt = 0;       // ask for the calling device on each call (the default)
    static constexpr int LocalDevice = 1;  // the phone's own dialler
    static constexpr int DeskPhone = 2;    // server call-back to the desk phone
    static constexpr int SoftPhone = 3;    // the built-in softphone
    static constexpr int Linkaro = 4;      // server call-back to one of the user's own numbers
};
