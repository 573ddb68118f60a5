/*
 * Pins down when cached values expire, are replaced and are forgotten, with time moved on by
 * Clock::advance instead of waiting. The tests share the one Cache::Instance(), so the fixture
 * clears it before and after each of them; otherwise entries would leak from test to test.
 */
#include "Cache.h"
#include "platform/runtime/Clock.h"

#include <gtest/gtest.h>
#include <stdexcept>

using platform::Clock;

namespace {

class CacheTest : public ::testing::Test {
protected:
    void SetUp() override { Cache::Instance().ClearCache(); }
    void TearDown() override { Cache::Instance().ClearCache(); }
    Cache& cache = Cache::Instance();
};

TEST_F(CacheTest, IsASingleton) {
    EXPECT_EQ(&Cache::Instance(), &cache);
    try {
        // The fixture's cache member has already called Instance(), so this construction must
        // throw; reaching FAIL means it did not.
        Cache second;
        FAIL() << "a second Cache was made";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Cache is a singleton. Please use Cache.Instance to access this class.");
    }
    EXPECT_EQ(Cache::KEY_CALL_HISTORY, QStringLiteral("CallHistory"));
}

TEST_F(CacheTest, SlidingExpiryIsRenewedByEveryReadAndEndsStrictlyAfterItsTime) {
    cache.Add(QStringLiteral("k"), 42);
    Clock::advance(599 * 1000);
    EXPECT_EQ(cache.Get(QStringLiteral("k")).toInt(), 42);  // renewed to now + 600 s
    Clock::advance(600 * 1000);
    EXPECT_EQ(cache.Get(QStringLiteral("k")).toInt(), 42);  // exactly at its expiry: still there
    // Counted from the Add, the reads at 599 s and 1199 s moved the expiry to 1199 s and then 1799
    // s. This step reaches 1800 s, one second too late.
    Clock::advance(601 * 1000);
    EXPECT_FALSE(cache.Get(QStringLiteral("k")).isValid());
    // The expired entry is gone, not merely hidden.
    cache.Add(QStringLiteral("other"), 1, 0, Clock::now().addSecs(-1));
    EXPECT_FALSE(cache.Get(QStringLiteral("other")).isValid());
}

TEST_F(CacheTest, AbsoluteExpiryHoldsOnlyWithoutSlidingSeconds) {
    const QDateTime at = Clock::now().addSecs(100);
    cache.Add(QStringLiteral("fixed"), QStringLiteral("a"), 0, at);
    cache.Add(QStringLiteral("slides"), QStringLiteral("b"), 600, at);
    Clock::advance(50 * 1000);
    EXPECT_EQ(cache.Get(QStringLiteral("fixed")).toString(), QStringLiteral("a"));
    EXPECT_EQ(cache.Get(QStringLiteral("slides")).toString(), QStringLiteral("b"));  // now + 600 s from here
    // Now 101 s after the Adds: "fixed" ended at 100 s, while the read at 50 s moved "slides" to
    // 650 s.
    Clock::advance(51 * 1000);
    EXPECT_FALSE(cache.Get(QStringLiteral("fixed")).isValid());
    EXPECT_EQ(cache.Get(QStringLiteral("slides")).toString(), QStringLiteral("b"));
}

TEST_F(CacheTest, AddReplacesAndRemoveAndClearForget) {
    cache.Add(QStringLiteral("k"), 1, 10);
    cache.Add(QStringLiteral("k"), 2, 1000);
    // 500 s is past the first Add's 10 s, so the value survives only if the second Add replaced
    // the expiry too.
    Clock::advance(500 * 1000);
    EXPECT_EQ(cache.Get(QStringLiteral("k")).toInt(), 2);
    cache.Remove(QStringLiteral("k"));
    EXPECT_FALSE(cache.Get(QStringLiteral("k")).isValid());
    cache.Add(QStringLiteral("a"), 1);
    cache.ClearCache();
    EXPECT_FALSE(cache.Get(QStringLiteral("a")).isValid());
    EXPECT_FALSE(cache.Get(QStringLiteral("never")).isValid());
}

} // namespace
