/*
 * Runs one-shot timers, repeating timers and deferred calls on a clock that the tests move by
 * hand: Clock::advance adds milliseconds and fires what falls due, and Clock::settle runs the
 * queued calls. The callbacks write to locals captured by reference, so each test reads the
 * outcome right after moving the clock.
 */
#include "platform/runtime/Clock.h"
#include "platform/runtime/Timer.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using platform::Clock;
using platform::Timer;

TEST(VirtualClock, FiresDueTimersInTimeOrderWithoutWaiting) {
    std::vector<int> fired;
    QObject owner;
    Timer::singleShot(120000, &owner, [&] { fired.push_back(120000); });
    Timer::singleShot(500, &owner, [&] { fired.push_back(500); });
    Timer::singleShot(500, &owner, [&] { fired.push_back(501); });  // same deadline: scheduling order
    const qint64 start = Clock::nowMs();

    Clock::advance(499);
    EXPECT_TRUE(fired.empty());
    Clock::advance(1);
    EXPECT_EQ(fired, (std::vector<int>{500, 501}));
    // The clock is at start + 500 here, so this step ends at start + 120500, past the 120000
    // deadline counted from scheduling.
    Clock::advance(120000);
    EXPECT_EQ(fired, (std::vector<int>{500, 501, 120000}));
    EXPECT_EQ(Clock::nowMs() - start, 120500);
}

TEST(VirtualClock, RepeatingTimerCountsTicksAndCompletes) {
    // Ticks are due at 1000, 2000 and 3000; the advance to 10000 leaves room for more if the count
    // of 3 were ignored.
    Timer t(1000, 3);
    int ticks = 0;
    int completes = 0;
    QObject::connect(&t, &Timer::timer, [&] { ++ticks; });
    QObject::connect(&t, &Timer::timerComplete, [&] { ++completes; });
    t.start();
    Clock::advance(10000);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(t.running());
}

TEST(VirtualClock, StoppingInsideHandlerAndDestroyingOwnerCancel) {
    Timer t(100, 0);
    int ticks = 0;
    QObject::connect(&t, &Timer::timer, [&] {
        if (++ticks == 2) t.stop();
    });
    t.start();
    // Ten intervals of 100 fit in this single advance, so a total of 2 shows that stop() takes
    // effect while the advance is still running.
    Clock::advance(1000);
    EXPECT_EQ(ticks, 2);

    bool ran = false;
    auto owner = std::make_unique<QObject>();
    Timer::singleShot(100, owner.get(), [&] { ran = true; });
    owner.reset();
    Clock::advance(1000);
    EXPECT_FALSE(ran);
}

TEST(CallLater, RunsOnNextTurnAndNotAfterContextDies) {
    bool ran = false;
    QObject ctx;
    platform::callLater(&ctx, [&] { ran = true; });
    EXPECT_FALSE(ran);
    Clock::settle();
    EXPECT_TRUE(ran);

    bool ranDead = false;
    auto dead = std::make_unique<QObject>();
    platform::callLater(dead.get(), [&] { ranDead = true; });
    dead.reset();
    Clock::settle();
    EXPECT_FALSE(ranDead);
}

TEST(CallLater, ExceptionIsContained) {
    QObject ctx;
    bool after = false;
    // Queued ahead of the second call: a throwing callback must neither escape settle() nor keep
    // the other one from running.
    platform::callLater(&ctx, [] { throw std::runtime_error("boom"); });
    platform::callLater(&ctx, [&] { after = true; });
    Clock::settle();
    EXPECT_TRUE(after);
}
