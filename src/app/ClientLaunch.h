#pragma once

#include <exception>

class QWidget;

// What the launcher hands to the client library once the launch image is on the screen. The
// launcher links only QtCore, QtGui and QtWidgets so that its first frame does not wait for the
// client's other libraries (multimedia, network, D-Bus, the keychain, libsodium): those are
// loaded with the client library, after that frame.
struct ClientLaunch {
    // The window showing the launch image; the client hides it once its own window is up.
    QWidget* launchWindow = nullptr;
    // Gives the application object's dispatch guard the handler for what escapes an event's
    // delivery (until then the launcher reports it on stderr and the loop goes on).
    void (*setUncaughtErrorHandler)(void (*handler)(std::exception_ptr)) = nullptr;
};

// The client library's one entry: runs the client on the launcher's application object until
// it exits and returns the process's exit code. Never throws.
using ClientEntry = int (*)(ClientLaunch*);
inline constexpr const char* CLIENT_ENTRY_NAME = "dorvia_client_main";
inline constexpr const char* CLIENT_LIBRARY_FILE = "libdorvia-client.so";
