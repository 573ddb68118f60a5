#pragma once

#include <QString>

namespace platform {

// Which phone platform the client behaves as. The host build runs the Android profile; tests
// switch to iOS to reach the iOS branches. Every isAndroid/isIOS question ends here.
class PlatformProfile {
public:
    enum class Kind { Android, IOS };

    static Kind current();
    static void set(Kind kind);
    static bool isAndroid() { return current() == Kind::Android; }
    static bool isIOS() { return current() == Kind::IOS; }

    // The runtime's manufacturer text: "Android Linux" under the Android profile, "iOS" under iOS,
    // followed by this machine's operating system as the device facts report it.
    static QString manufacturer();
};

} // namespace platform
