#pragma once

#include <QString>

namespace platform {

// The application's descriptor, as a phone's runtime keeps it beside the installed package: the
// version number the build gave the application (the project's own, named once in the build).
class ApplicationDescriptor {
public:
    static QString versionNumber();
    // Makes the descriptor's version the running application's version, which everything that
    // reports the version reads (what the client tells the server, the about screen, the help site).
    static void apply();
};

} // namespace platform
