#pragma once

// The transitions of the navigation operations; never sent to the server.
struct ViewTransitionTypes {
    ViewTransitionTypes() = delete;

    static constexpr int None = 0;
    static constexpr int SlideHorizontally = 1;
    static constexpr int SlideVertically = 2;
};
