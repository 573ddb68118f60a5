/*
 * Checks the order in which listeners run and what happens when the set of listeners changes or
 * one of them fails during a dispatch. Listeners are registered by event name with an optional
 * owner and priority, and record their runs in local variables captured by reference.
 */
#include "platform/events/EventDispatcher.h"

#include <QObject>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using platform::Event;
using platform::EventDispatcher;

TEST(EventDispatcher, PriorityThenRegistrationOrderAndStop) {
    EventDispatcher d;
    std::vector<QString> calls;
    d.addEventListener("e", [&](Event&) { calls.push_back("a0"); });
    d.addEventListener("e", [&](Event&) { calls.push_back("b5"); }, nullptr, 5);
    d.addEventListener("e", [&](Event&) { calls.push_back("c0"); });
    d.addEventListener("other", [&](Event&) { calls.push_back("x"); });
    d.dispatchEvent(Event("e"));
    EXPECT_EQ(calls, (std::vector<QString>{"b5", "a0", "c0"}));

    calls.clear();
    // Registered last but with the highest priority, so it runs first and keeps the three earlier
    // listeners from being called.
    d.addEventListener("e", [&](Event& ev) { calls.push_back("stop"); ev.stopImmediatePropagation(); }, nullptr, 10);
    d.dispatchEvent(Event("e"));
    EXPECT_EQ(calls, (std::vector<QString>{"stop"}));
}

TEST(EventDispatcher, ChangesDuringDispatchAreSafe) {
    EventDispatcher d;
    std::vector<QString> calls;
    // Filled in after the first listener is registered. The capture is by reference, so the
    // listener sees the real id once dispatch starts.
    EventDispatcher::ListenerId second = 0;
    d.addEventListener("e", [&](Event&) {
        calls.push_back("first");
        d.removeEventListener(second);                                   // removed before it runs: skipped
        d.addEventListener("e", [&](Event&) { calls.push_back("late"); });  // added: runs next dispatch
    });
    second = d.addEventListener("e", [&](Event&) { calls.push_back("second"); });
    d.dispatchEvent(Event("e"));
    EXPECT_EQ(calls, (std::vector<QString>{"first"}));
    calls.clear();
    // The first listener removes an id that is already gone, which must do no harm, and adds
    // another late one that waits its turn. Hence late appears once, not twice.
    d.dispatchEvent(Event("e"));
    EXPECT_EQ(calls, (std::vector<QString>{"first", "late"}));
}

TEST(EventDispatcher, OwnerBoundListenerDiesWithOwner) {
    EventDispatcher d;
    int calls = 0;
    auto owner = std::make_unique<QObject>();
    d.addEventListener("e", [&](Event&) { ++calls; }, owner.get());
    EXPECT_TRUE(d.hasEventListener("e"));
    d.dispatchEvent(Event("e"));
    owner.reset();
    // The registration goes as soon as the owner does, before another dispatch.
    EXPECT_FALSE(d.hasEventListener("e"));
    d.dispatchEvent(Event("e"));
    EXPECT_EQ(calls, 1);

    // An owner destroyed by an earlier listener of the same dispatch is not called either.
    auto doomed = std::make_unique<QObject>();
    d.addEventListener("k", [&](Event&) { doomed.reset(); });
    d.addEventListener("k", [&](Event&) { ++calls; }, doomed.get());
    d.dispatchEvent(Event("k"));
    EXPECT_EQ(calls, 1);
}

TEST(EventDispatcher, ThrowingListenerDoesNotStopOthers) {
    EventDispatcher d;
    bool ran = false;
    d.addEventListener("e", [](Event&) { throw std::runtime_error("x"); });
    d.addEventListener("e", [&](Event&) { ran = true; });
    // The exception is kept from the caller, and dispatchEvent still returns true.
    EXPECT_TRUE(d.dispatchEvent(Event("e")));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(d.hasEventListener("none"));
}
