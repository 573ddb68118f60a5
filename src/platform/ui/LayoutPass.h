#pragma once

namespace platform {

// Marks the stretch of code that gives components their geometry: a toolkit layout placing its
// items, a component laying out its parts. A component asked to measure again inside it compares
// with what the layout has just read, so that laying out never asks for the same layout again
// (which would start the pass over on the next turn, and the next, for as long as the screen shows).
class LayoutPass {
public:
    LayoutPass() { ++_depth; }
    ~LayoutPass() { --_depth; }
    LayoutPass(const LayoutPass&) = delete;
    LayoutPass& operator=(const LayoutPass&) = delete;

    static bool running() { return _depth > 0; }

private:
    static inline int _depth = 0;
};

} // namespace platform
