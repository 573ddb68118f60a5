/*
 * Stores two process-wide flags, both false at first, and hands them back; setting one calls
 * nothing in the operating system.
 */
#include "platform/runtime/RunningMode.h"

namespace platform {

namespace {
bool g_keepAwake = false;
bool g_executeInBackground = false;
} // namespace

void RunningMode::setKeepAwake(bool keepAwake) { g_keepAwake = keepAwake; }
bool RunningMode::keepAwake() { return g_keepAwake; }
void RunningMode::setExecuteInBackground(bool run) { g_executeInBackground = run; }
bool RunningMode::executeInBackground() { return g_executeInBackground; }

} // namespace platform
