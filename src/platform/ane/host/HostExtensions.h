#pragma once

namespace platform::ane {

// Registers this machine's native sides of the extensions (device utility, audio manager,
// HTTPS proxy, the kit's push and local-notification services); the application calls it once
// at start-up, before any wrapper is made.
void registerHostExtensions();

} // namespace platform::ane
