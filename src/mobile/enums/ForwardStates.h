#pragma once

// The call-forwarding states of a presence profile (ForwardPresenceSetting.State).
struct ForwardStates {
    ForwardStates() = delete;

    static constexpr int Off = 0;
    static constexpr int NoAnswer = 1;
    static constexpr int Busy = 2;
    static constexpr int NoAnswerAndBusy = 3;
    static constexpr int AllCalls = 4;
};
