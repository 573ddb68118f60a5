#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace platform::ane {

class ExtensionContext;
class NativeSide;

// The native sides this runtime knows, by extension id: the stand-in for the extensions packaged
// with the application. The application registers the host's at start-up; tests register theirs
// (or fakes) and unregister them when done.
class ExtensionRegistry {
public:
    // Makes the native side of one new context; may return null when it cannot be made.
    using Factory = std::function<std::unique_ptr<NativeSide>(const QString& contextType)>;

    // Replaces any earlier registration of the id.
    static void registerNativeSide(const QString& extensionId, Factory factory);
    // Forgets the id and disposes every live context made for it.
    static void unregisterNativeSide(const QString& extensionId);
    static bool hasNativeSide(const QString& extensionId);

    // Disposes every live context; run when the application quits, so that no native side
    // outlives the event loop it plays on.
    static void disposeAll();

private:
    friend class ExtensionContext;
    static std::unique_ptr<NativeSide> makeNativeSide(const QString& extensionId, const QString& contextType);
    static void track(const std::shared_ptr<ExtensionContext>& context);
};

} // namespace platform::ane
