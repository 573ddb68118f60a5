#pragma once

namespace support {

// How much of the CPU the process takes while its event loop has nothing to do.
class IdleMeter {
public:
    // The process's CPU time so far (every thread), in milliseconds.
    static double processCpuMs();
    // Runs the event loop, sleeping as the application's own does, for ms of real time and
    // returns the share of that time the process spent on the CPU: next to 0 at rest, 1 or more
    // in a busy loop.
    static double cpuShareAtRest(int ms);
};

} // namespace support
