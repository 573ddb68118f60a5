#pragma once

namespace platform {

// How a navigator moves from one screen to the next. The whole navigator is animated, action
// bar included; the tab bar stays.
//  - Push: the new screen slides in from the side opposite direction and pushes the old one
//    out towards direction.
//  - Cover: the new screen slides in towards direction over the old one, which stays.
//  - Uncover: the old screen slides out towards direction and uncovers the new one beneath.
// None (the default) changes screens at once.
struct ViewTransition {
    enum class Mode { None, Push, Cover, Uncover };
    enum class Direction { Left, Right, Up, Down };

    static constexpr int kDefaultDuration = 300;

    Mode mode = Mode::None;
    Direction direction = Direction::Left;
    int duration = kDefaultDuration;

    static ViewTransition none() { return {}; }
    static ViewTransition slide(Mode mode, Direction direction, int duration = kDefaultDuration) {
        return {mode, direction, duration};
    }
    bool isNone() const { return mode == Mode::None || duration <= 0; }

    // The transitions of the navigation transition types (0 none, 1 slide horizontally,
    // 2 slide vertically; any other value is none) on a push and on a pop:
    //   1: push slides the new screen in from the right, pop slides the top screen out to the right;
    //   2: push slides the new screen up over the old one, pop slides the top screen down.
    static ViewTransition forPush(int type) {
        if (type == 1) return slide(Mode::Push, Direction::Left);
        if (type == 2) return slide(Mode::Cover, Direction::Up);
        return none();
    }
    static ViewTransition forPop(int type) {
        if (type == 1) return slide(Mode::Push, Direction::Right);
        if (type == 2) return slide(Mode::Uncover, Direction::Down);
        return none();
    }
};

} // namespace platform
