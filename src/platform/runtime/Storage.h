#pragma once

#include <QString>

namespace platform {

// Where the application keeps its private files ("app-storage:/") and where it is installed
// ("app:/"). Tests point both at temporary folders.
class Storage {
public:
    static QString privateDir();
    static void setPrivateDir(const QString& dir);
    static QString installDir();
    static void setInstallDir(const QString& dir);

    // "app-storage:/a/b" -> <privateDir>/a/b, "app:/x" -> <installDir>/x; anything else as given.
    // A path that tries to climb out of its root with ".." resolves to the empty text.
    static QString resolve(const QString& url);
};

} // namespace platform
