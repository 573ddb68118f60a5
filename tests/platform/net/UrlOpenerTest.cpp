/*
 * Checks the static UrlOpener: open() records an address, asks the installed handler and returns
 * its answer. Handler and record are shared by the whole process, so the fixture empties the
 * record before a test and resets both after it. The tests cover the handler's verdict, a run with
 * no handler, an address without a scheme and the cap on the record.
 */
#include "platform/net/UrlOpener.h"

#include <gtest/gtest.h>

using platform::net::UrlOpener;

namespace {

class UrlOpenerTest : public ::testing::Test {
protected:
    void SetUp() override { UrlOpener::clearOpened(); }
    void TearDown() override
    {
        // A handler may capture locals of a test by reference, so it must not stay installed once
        // the test body has returned.
        UrlOpener::setHandler({});
        UrlOpener::clearOpened();
    }
};

TEST_F(UrlOpenerTest, KeepsWhatItWasGivenAndAnswersWithTheHandler)
{
    QList<QUrl> handled;
    UrlOpener::setHandler([&](const QUrl& url) {
        handled.append(url);
        return url.scheme() == QLatin1String("tel");
    });
    EXPECT_TRUE(UrlOpener::open(QUrl(QStringLiteral("tel:+441234%23"))));
    EXPECT_FALSE(UrlOpener::open(QUrl(QStringLiteral("mailto:a@example.org"))));
    ASSERT_EQ(handled.size(), 2);
    EXPECT_EQ(UrlOpener::opened(), handled);
    // %23 is an encoded '#'; decoded, it would start a fragment and cut the number short.
    EXPECT_EQ(UrlOpener::opened().first().toString(), QStringLiteral("tel:+441234%23"));
}

TEST_F(UrlOpenerTest, WithoutADisplayNothingTakesTheAddress)
{
    // Tests run on the offscreen platform: nothing may be launched on the developer's desktop.
    EXPECT_FALSE(UrlOpener::open(QUrl(QStringLiteral("https://example.org/"))));
    EXPECT_EQ(UrlOpener::opened().size(), 1);
}

TEST_F(UrlOpenerTest, AnAddressWithoutSchemeIsKeptButNeverHandedOn)
{
    bool called = false;
    UrlOpener::setHandler([&](const QUrl&) { return called = true; });
    EXPECT_FALSE(UrlOpener::open(QUrl(QStringLiteral("12345"))));
    EXPECT_FALSE(called);
}

TEST_F(UrlOpenerTest, KeepsOnlyTheLatestAddresses)
{
    UrlOpener::setHandler([](const QUrl&) { return true; });
    // Five more than fit: tel:0 to tel:4 drop out and tel:5 becomes the oldest one kept.
    for (int i = 0; i < UrlOpener::maxKept() + 5; ++i)
        UrlOpener::open(QUrl(QStringLiteral("tel:%1").arg(i)));
    const QList<QUrl> kept = UrlOpener::opened();
    ASSERT_EQ(kept.size(), UrlOpener::maxKept());
    EXPECT_EQ(kept.first().toString(), QStringLiteral("tel:5"));
    EXPECT_EQ(kept.last().toString(), QStringLiteral("tel:%1").arg(UrlOpener::maxKept() + 4));
}

} // namespace
